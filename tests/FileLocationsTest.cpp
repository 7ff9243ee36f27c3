// Where the settings file and the default save folder go: beside a copy the
// user may write to, in the user's own folders for an installed one.
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <FileLocations.h>
#include <ProgramNames.h>
#include <SettingsFile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A user's home with a zh_TW user-dirs.dirs, so the download folder is not
// the fixed ~/Downloads that Qt falls back to.
class FileLocationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramNames();
        std::filesystem::create_directories(m_home / ".config");
        WriteFile(m_home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下載\"\n");
        setenv("HOME", m_home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }

    TempDir m_home;
};

TEST_F(FileLocationsTest, AProgramFolderTheUserMayWriteToKeepsSettingsAndDownloads)
{
    const TempDir program;
    const std::string programFolder = program.Path().string() + "/";
    const FileLocations locations = ChooseFileLocations(programFolder);
    EXPECT_EQ(locations.settingsFile, programFolder + "download_save.ini");
    EXPECT_EQ(locations.defaultSavePath, programFolder);
}

// Root may write anywhere its permissions allow; a read-only mount stops even root.
TEST_F(FileLocationsTest, AnInstalledCopyUsesTheUsersConfigurationAndDownloadFolders)
{
    SmallDisk program(1 << 20);
    ASSERT_TRUE(program.Mounted() && program.Remount(1 << 20, true)) << "needs the right to mount (root)";
    const FileLocations locations = ChooseFileLocations(program.Path() + "/");
    EXPECT_EQ(locations.settingsFile, m_home / ".config/VellmarkTechDownloader/Lumo_Downloader/download_save.ini");
    EXPECT_EQ(locations.defaultSavePath, m_home / "下載");

    // The configuration folder is made on the first write.
    const SettingsFile settings(locations.settingsFile);
    EXPECT_EQ(settings.WriteSavePath("/srv/games"), std::error_code());
    EXPECT_EQ(settings.ReadSavePath(locations.defaultSavePath), "/srv/games");
}

} // namespace
