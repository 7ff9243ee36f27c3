#pragma once

#include <string>

// Where the program keeps its settings file and which folder it saves into
// when the user has chosen none.
struct FileLocations {
    std::string settingsFile;      // the full path of "download_save.ini"
    std::string defaultSavePath;
};

// A copy the user may write beside (a build tree, a copy unpacked in the
// user's folders) keeps the settings file in its own folder and saves there.
// An installed copy, whose folder is not the user's, keeps the settings file
// in the user's configuration folder and saves into the user's download
// folder. `programFolder` ends with "/".
FileLocations ChooseFileLocations(const std::string& programFolder);
