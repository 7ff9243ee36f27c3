// The window's menu as both windows draw it: the limits' choices with the one
// in force checked, and the commands that come back from them.
#include <WindowMenu.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The texts of a submenu's choices, the checked one in brackets.
std::string Choices(const MenuItem& menu)
{
    std::string shown;
    for (const MenuItem& choice : menu.submenu)
        shown += (shown.empty() ? "" : " ") + (choice.checked.value_or(false) ? "[" + choice.text + "]" : choice.text);
    return shown;
}

TEST(WindowMenu, ShowsTheLimitsInForceAndTheCheckWhenItCanBegin)
{
    const struct {
        RateLimits limits;
        std::string upload;
        std::string download;
    } cases[] = {
        {{0, 0}, "[不限制] 50 kB/s 100 kB/s 200 kB/s 500 kB/s 1 MB/s 2 MB/s 5 MB/s 10 MB/s",
         "[不限制] 50 kB/s 100 kB/s 200 kB/s 500 kB/s 1 MB/s 2 MB/s 5 MB/s 10 MB/s"},
        {{200'000, 1'000'000}, "不限制 50 kB/s 100 kB/s [200 kB/s] 500 kB/s 1 MB/s 2 MB/s 5 MB/s 10 MB/s",
         "不限制 50 kB/s 100 kB/s 200 kB/s 500 kB/s [1 MB/s] 2 MB/s 5 MB/s 10 MB/s"},
        // Limits the terminal's options set, which the usual choices lack.
        {{30'000, 25'000'000}, "不限制 [30 kB/s] 50 kB/s 100 kB/s 200 kB/s 500 kB/s 1 MB/s 2 MB/s 5 MB/s 10 MB/s",
         "不限制 50 kB/s 100 kB/s 200 kB/s 500 kB/s 1 MB/s 2 MB/s 5 MB/s 10 MB/s [25 MB/s]"},
    };
    for (const auto& c : cases) {
        const std::vector<MenuItem> menu = WindowMenu(c.limits, false);
        ASSERT_EQ(menu.size(), 3u);
        EXPECT_EQ(menu[0].text, "上傳速度限制");
        EXPECT_EQ(Choices(menu[0]), c.upload);
        EXPECT_EQ(menu[1].text, "下載速度限制");
        EXPECT_EQ(Choices(menu[1]), c.download);
        EXPECT_EQ(menu[2].text, "檢查檔案");
        EXPECT_FALSE(menu[2].checked.has_value());
    }
    EXPECT_FALSE(WindowMenu({}, false)[2].enabled);
    EXPECT_TRUE(WindowMenu({}, true)[2].enabled);
}

// Each item's command comes back as what it shows; a limit that is none of
// the choices cannot be chosen again, and other numbers mean nothing.
TEST(WindowMenu, EachCommandIsTheChoiceItShows)
{
    const std::vector<MenuItem> menu = WindowMenu({30'000, 0}, true);
    for (const auto& [limit, kind] : {std::pair(menu[0], MenuChoice::Kind::UploadLimit),
                                      std::pair(menu[1], MenuChoice::Kind::DownloadLimit)}) {
        for (const MenuItem& choice : limit.submenu) {
            if (choice.text == "30 kB/s") {
                EXPECT_EQ(choice.command, 0);
                EXPECT_FALSE(choice.enabled);
                continue;
            }
            ASSERT_EQ(choice.command % 16, 0) << choice.text;
            const std::optional<MenuChoice> chosen = ChoiceOf(choice.command);
            ASSERT_TRUE(chosen) << choice.text;
            EXPECT_EQ(chosen->kind, kind);
            const bool upload = kind == MenuChoice::Kind::UploadLimit;
            const RateLimits limits{upload ? chosen->bytesPerSecond : 0, upload ? 0 : chosen->bytesPerSecond};
            EXPECT_NE(Choices(WindowMenu(limits, false)[upload ? 0 : 1]).find("[" + choice.text + "]"), std::string::npos)
                << choice.text;
        }
    }
    ASSERT_TRUE(ChoiceOf(menu[2].command));
    EXPECT_EQ(ChoiceOf(menu[2].command)->kind, MenuChoice::Kind::PayloadCheck);
    for (const int nothing : {0, 8, 0x100 + 8, 0x100 + 9 * 16, 0xF060})
        EXPECT_FALSE(ChoiceOf(nothing)) << nothing;
}

} // namespace
