#pragma once

#include <optional>
#include <string>

// Where the program remembers the save folder (section "Downloader", key
// "SavePath" of the settings file "download_save.ini") until the download has
// completed. Each window system keeps it its own way.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored folder, whole, or `fallback` when the file or the key is
    // missing. An empty stored value stays empty.
    virtual std::string ReadSavePath(const std::string& fallback) const = 0;

    struct SaveFolderChoice {
        std::string folder;
        std::string refusal; // why the stored folder was not taken, for the engine log
    };
    // The stored folder when it can be used as it is: an absolute path that
    // names a folder or nothing yet. An empty or relative value (which would
    // depend on where the program was started), or one naming a file, gives
    // `fallback` and says why.
    SaveFolderChoice ChooseSaveFolder(const std::string& fallback) const;

    // Stores the folder. When it cannot, says so: the file's path and the
    // system's reason, for the engine log.
    virtual std::optional<std::string> WriteSavePath(const std::string& savePath) const = 0;

    // Deletes the file; a failure is ignored.
    virtual void Delete() const = 0;
};
