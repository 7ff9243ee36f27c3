/*
 * Picks the settings file and the default save folder by whether the program's own folder can be
 * written.
 */
#include "FileLocations.h"

#include <ProgramIdentity.h>
#include <WritableFolder.h>

#include <QStandardPaths>

namespace {

std::string UserFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location).toStdString();
}

} // namespace

FileLocations ChooseFileLocations(const std::string& programFolder)
{
    if (IsWritableFolder(programFolder))
        return {programFolder + kSettingsFileName, programFolder};
    // Qt's folder paths come without a trailing slash, unlike programFolder, so one is added here.
    return {UserFolder(QStandardPaths::AppConfigLocation) + "/" + kSettingsFileName,
            UserFolder(QStandardPaths::DownloadLocation)};
}
