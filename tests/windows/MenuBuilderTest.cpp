// The window's menu as Windows draws it: a submenu for each limit, the choice
// in force with a radio mark, the check of the installer grey when it cannot
// begin.
#include <MenuBuilder.h>
#include <WideText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string TextOf(HMENU menu, int position)
{
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return Narrow(text);
}

TEST(MenuBuilder, MarksTheChoiceInForceAndGreysWhatCannotBeChosen)
{
    const HMENU menu = CreatePopupMenu();
    AppendMenuItems(menu, WindowMenu({0, 200'000}, false));
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(TextOf(menu, 0), "上傳速度限制");
    EXPECT_EQ(TextOf(menu, 2), "檢查檔案");
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);

    const HMENU download = GetSubMenu(menu, 1);
    ASSERT_NE(download, nullptr);
    for (int position = 0; position < GetMenuItemCount(download); ++position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
        ASSERT_TRUE(GetMenuItemInfoW(download, static_cast<UINT>(position), TRUE, &info));
        const std::string text = TextOf(download, position);
        EXPECT_TRUE(info.fType & MFT_RADIOCHECK) << text;
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, text == "200 kB/s") << text;
        const std::optional<MenuChoice> choice = ChoiceOf(static_cast<int>(info.wID));
        ASSERT_TRUE(choice) << text;
        EXPECT_EQ(choice->kind, MenuChoice::Kind::DownloadLimit) << text;
    }
    DestroyMenu(menu);
}

} // namespace
