// The settings file through Windows' profile functions, under Wine.
#include "WindowsTestFolder.h"

#include <ProfileSettingsFile.h>

namespace {

using ProfileSettings = WindowsTestFolder;

TEST_F(ProfileSettings, FoldersOfAnyLanguageReadBackExactly)
{
    const ProfileSettingsFile settings(File("download_save.ini"));
    // One settings object writes the same key three times, so each pass also checks that the new
    // folder replaces the one before.
    for (const std::string folder : {"D:\\遊戲\\下載 一", "C:\\Spiele\\Größe", "E:\\"}) {
        ASSERT_EQ(settings.WriteSavePath(folder), std::error_code());
        // The fallback is none of the folders written, so a value lost on the way cannot pass for
        // a good read.
        EXPECT_EQ(settings.ReadSavePath("fallback"), folder);
    }
    // FF FE is the byte order mark of little-endian UTF-16. The profile functions write Unicode
    // only into a file that already starts with it; otherwise characters outside the ANSI code
    // page would be lost.
    EXPECT_EQ(Read(File("download_save.ini")).substr(0, 2), "\xFF\xFE") << "kept in UTF-16";
}

TEST_F(ProfileSettings, MissingKeyGivesTheFallbackAndAnEmptyValueStaysEmpty)
{
    const ProfileSettingsFile settings(File("download_save.ini"));
    // The test's folder is new, so there is no file here yet, let alone the key.
    EXPECT_EQ(settings.ReadSavePath("C:\\Program\\"), "C:\\Program\\");
    Write(File("download_save.ini"), "[Downloader]\r\nSavePath=\r\n");
    EXPECT_EQ(settings.ReadSavePath("C:\\Program\\"), "");
}

// Cut short, a long folder would be another folder.
TEST_F(ProfileSettings, LongValuesReadBackWhole)
{
    const ProfileSettingsFile settings(File("download_save.ini"));
    // 3 + 600 + 3 = 606 characters, well past MAX_PATH (260). The Chinese name at the very end
    // shows up a value that lost its tail.
    const std::string longFolder = "D:\\" + std::string(600, 'x') + "\\遊戲";
    ASSERT_EQ(settings.WriteSavePath(longFolder), std::error_code());
    EXPECT_EQ(settings.ReadSavePath(""), longFolder);
}

// The speed limits read back; the folder's section stays as it was, and once
// the folder is forgotten at the completion the limits are still there.
TEST_F(ProfileSettings, SpeedLimitsHaveASectionOfTheirOwn)
{
    const ProfileSettingsFile settings(File("download_save.ini"));
    EXPECT_EQ(settings.ReadSpeedLimits(), std::nullopt);
    ASSERT_EQ(settings.WriteSavePath("D:\\遊戲"), std::error_code());
    ASSERT_EQ(settings.WriteSpeedLimits({50'000, 2'000'000}), std::error_code());
    EXPECT_EQ(settings.ReadSpeedLimits(), (RateLimits{50'000, 2'000'000}));
    EXPECT_EQ(settings.ReadSavePath(""), "D:\\遊戲");
    // The limits still need the file, so here only the folder may go; with nothing but a folder
    // stored, the file itself goes (see the last test).
    settings.Delete();
    EXPECT_EQ(settings.ReadSavePath("C:\\Program\\"), "C:\\Program\\");
    EXPECT_EQ(settings.ReadSpeedLimits(), (RateLimits{50'000, 2'000'000}));
}

TEST_F(ProfileSettings, DeleteRemovesTheFileAndAFailedWriteSaysWhere)
{
    const ProfileSettingsFile settings(File("download_save.ini"));
    ASSERT_EQ(settings.WriteSavePath("D:\\"), std::error_code());
    settings.Delete();
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(File("download_save.ini"))));

    // Nothing creates this subfolder, so the write has to fail.
    const std::string unwritable = File("missing folder\\download_save.ini");
    const ProfileSettingsFile settingsThere(unwritable);
    const std::error_code failure = settingsThere.WriteSavePath("D:\\");
    ASSERT_TRUE(failure);
    const std::string line = settingsThere.WriteFailure(failure);
    EXPECT_TRUE(line.starts_with("cannot write the settings file " + unwritable + ": ")) << line;
}

} // namespace
