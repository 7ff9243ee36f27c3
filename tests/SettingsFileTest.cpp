#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <SettingsFile.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    TempDir m_dir;
    SettingsFile m_settings{m_dir / "download_save.ini"};
};

// Whatever folder is stored reads back exactly, whatever Qt's INI writer has
// to escape or quote on the way.
TEST_F(SettingsFileTest, StoredFoldersReadBackExactly)
{
    const std::string folders[] = {
        "/home/user/Downloads",
        "/home/user/My Games/",
        "C:\\Games\\Lumo\\",
        "/srv/遊戲 下載/Lumo",
        " /leading and trailing spaces ",
        "/a,comma;semicolon=equals#hash\"quote'",
        "@starts with at",
        "",
    };
    for (const std::string& folder : folders) {
        m_settings.WriteSavePath(folder);
        EXPECT_EQ(m_settings.ReadSavePath("fallback"), folder);
    }
}

TEST_F(SettingsFileTest, MissingFileOrKeyGivesTheFallback)
{
    EXPECT_EQ(m_settings.ReadSavePath("/program/"), "/program/");
    WriteFile(m_settings.Path(), "[Downloader]\nOther=1\n");
    EXPECT_EQ(m_settings.ReadSavePath("/program/"), "/program/");
}

TEST_F(SettingsFileTest, GarbageOrAMissingSectionGivesTheFallback)
{
    const std::string contents[] = {
        std::string("\x00\xff\xfe garbage \x01\x02\n\n[[[", 18),
        "SavePath=/no/section\n",
    };
    for (const std::string& content : contents) {
        WriteFile(m_settings.Path(), content);
        EXPECT_EQ(m_settings.ReadSavePath("/program/"), "/program/");
    }
}

TEST_F(SettingsFileTest, ReadsTheSectionAndKeyAsAnIniFile)
{
    WriteFile(m_settings.Path(), "[Other]\nSavePath=/wrong\n[Downloader]\nSavePath=/right/place\n");
    EXPECT_EQ(m_settings.ReadSavePath("/program/"), "/right/place");
}

// Cut short, a long folder would be another folder.
TEST_F(SettingsFileTest, LongStoredValuesReadBackWhole)
{
    const std::string longFolder = "/" + std::string(299, 'x') + "/遊戲";
    m_settings.WriteSavePath(longFolder);
    EXPECT_EQ(m_settings.ReadSavePath(""), longFolder);
}

// A stored folder is taken whole or not at all, and the engine log says why not.
TEST_F(SettingsFileTest, OnlyAUsableStoredFolderIsChosen)
{
    const std::string aFile = m_dir / "a file";
    WriteFile(aFile, "");
    const std::string notYetThere = m_dir / "not yet there";
    const struct {
        std::string stored;
        std::string refusal; // empty: the stored folder is chosen
    } cases[] = {
        {m_dir.Path().string(), ""},
        {notYetThere, ""},
        {"", "is empty"},
        {"download", "is not an absolute path"},
        {"./遊戲", "is not an absolute path"},
        {aFile, "is not a folder"},
    };
    for (const auto& c : cases) {
        m_settings.WriteSavePath(c.stored);
        const SettingsStore::SavePathChoice choice = m_settings.ChooseSavePath("/default/folder");
        if (c.refusal.empty()) {
            EXPECT_EQ(choice.savePath, c.stored);
            EXPECT_EQ(choice.refusal, "");
        } else {
            EXPECT_EQ(choice.savePath, "/default/folder") << c.stored;
            EXPECT_EQ(choice.refusal, "the save folder \"" + c.stored + "\" of the settings file " + c.refusal
                                          + ": saving into /default/folder");
        }
    }
}

// Deleting forgets the folder; speed limits the user chose are kept.
TEST_F(SettingsFileTest, DeleteForgetsTheFolderButKeepsChosenLimits)
{
    m_settings.WriteSavePath("/somewhere");
    m_settings.Delete();
    EXPECT_FALSE(std::filesystem::exists(m_settings.Path()));
    m_settings.Delete();

    m_settings.WriteSavePath("/somewhere");
    m_settings.WriteSpeedLimits({0, 0});
    m_settings.Delete();
    EXPECT_FALSE(std::filesystem::exists(m_settings.Path())) << "no limit: nothing to keep";

    m_settings.WriteSavePath("/somewhere");
    m_settings.WriteSpeedLimits({50'000, 0});
    m_settings.Delete();
    EXPECT_EQ(m_settings.ReadSavePath("/program/"), "/program/");
    EXPECT_EQ(m_settings.ReadSpeedLimits(), (RateLimits{50'000, 0}));
}

// The limits are stored in kB/s in a section of their own, which leaves the
// folder's section as a reader that knows only it expects. A value that is no
// whole number of kB/s is no limit.
TEST_F(SettingsFileTest, SpeedLimitsHaveASectionOfTheirOwn)
{
    EXPECT_EQ(m_settings.ReadSpeedLimits(), std::nullopt);
    m_settings.WriteSavePath("/srv/遊戲");
    m_settings.WriteSpeedLimits({200'000, 1'000'000});
    EXPECT_EQ(m_settings.ReadSpeedLimits(), (RateLimits{200'000, 1'000'000}));
    const std::string text = ReadFile(m_settings.Path());
    EXPECT_NE(text.find("[SpeedLimits]\nDownload=1000\nUpload=200\n"), std::string::npos) << text;
    EXPECT_EQ(SettingsFile(m_settings.Path()).ReadSavePath(""), "/srv/遊戲");

    WriteFile(m_settings.Path(), "[SpeedLimits]\nUpload=fast\nDownload=-5\n");
    EXPECT_EQ(m_settings.ReadSpeedLimits(), (RateLimits{0, 0}));
    WriteFile(m_settings.Path(), "[SpeedLimits]\nDownload=300\n");
    EXPECT_EQ(m_settings.ReadSpeedLimits(), (RateLimits{0, 300'000}));
}

// A failed write names the file and the system's reason, and stores nothing.
TEST_F(SettingsFileTest, AFailedWriteSaysWhereAndWhy)
{
    SmallDisk disk(1 << 20);
    ASSERT_TRUE(disk.Mounted() && disk.Remount(1 << 20, true)) << "needs the right to mount (root)";
    const SettingsFile onReadOnlyDisk(disk.Path() + "/download_save.ini");
    const std::error_code failure = onReadOnlyDisk.WriteSavePath("/somewhere");
    EXPECT_EQ(failure, std::errc::read_only_file_system) << failure.message();
    const std::string line = onReadOnlyDisk.WriteFailure(failure);
    EXPECT_NE(line.find(onReadOnlyDisk.Path()), std::string::npos) << line;
    EXPECT_NE(line.find("Read-only file system"), std::string::npos) << line;
    EXPECT_EQ(onReadOnlyDisk.ReadSavePath("fallback"), "fallback");
}

} // namespace
