#pragma once

#include <optional>
#include <string>

// Where the program remembers the save folder (section "Downloader", key
// "SavePath" of the settings file "download_save.ini") until the download has
// completed. Each window system keeps it its own way.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored folder, at most 255 characters, or `fallback` when the file
    // or the key is missing. An empty stored value stays empty.
    virtual std::string ReadSavePath(const std::string& fallback) const = 0;

    // Stores the folder. When it cannot, says so: the file's path and the
    // system's reason, for the engine log.
    virtual std::optional<std::string> WriteSavePath(const std::string& savePath) const = 0;

    // Deletes the file; a failure is ignored.
    virtual void Delete() const = 0;
};
