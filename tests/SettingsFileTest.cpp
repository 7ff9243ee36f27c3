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

TEST_F(SettingsFileTest, LongStoredValuesAreCutTo255Characters)
{
    const std::string longFolder = "/" + std::string(299, 'x');
    m_settings.WriteSavePath(longFolder);
    EXPECT_EQ(m_settings.ReadSavePath(""), longFolder.substr(0, 255));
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
