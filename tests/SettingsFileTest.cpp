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
        const SettingsStore::SaveFolderChoice choice = m_settings.ChooseSaveFolder("/default/folder");
        if (c.refusal.empty()) {
            EXPECT_EQ(choice.folder, c.stored);
            EXPECT_EQ(choice.refusal, "");
        } else {
            EXPECT_EQ(choice.folder, "/default/folder") << c.stored;
            EXPECT_EQ(choice.refusal, "the save folder \"" + c.stored + "\" of the settings file " + c.refusal
                                          + ": saving into /default/folder");
        }
    }
}

TEST_F(SettingsFileTest, DeleteRemovesTheFile)
{
    m_settings.WriteSavePath("/somewhere");
    m_settings.Delete();
    EXPECT_FALSE(std::filesystem::exists(m_settings.Path()));
    m_settings.Delete();
}

// A failed write names the file and the system's reason, and stores nothing.
TEST_F(SettingsFileTest, AFailedWriteSaysWhereAndWhy)
{
    SmallDisk disk(1 << 20);
    ASSERT_TRUE(disk.Mounted() && disk.Remount(1 << 20, true)) << "needs the right to mount (root)";
    const SettingsFile onReadOnlyDisk(disk.Path() + "/download_save.ini");
    const std::optional<std::string> failure = onReadOnlyDisk.WriteSavePath("/somewhere");
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find(onReadOnlyDisk.Path()), std::string::npos) << *failure;
    EXPECT_NE(failure->find("Read-only file system"), std::string::npos) << *failure;
    EXPECT_EQ(onReadOnlyDisk.ReadSavePath("fallback"), "fallback");
}

} // namespace
