#pragma once

#include <optional>
#include <string>

// The settings file "download_save.ini", which remembers the save folder
// (section "Downloader", key "SavePath") until the download has completed.
class SettingsFile {
public:
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    // The stored folder, at most 255 characters, or `fallback` when the file
    // or the key is missing. An empty stored value stays empty.
    std::string ReadSavePath(const std::string& fallback) const;

    // Stores the folder. When it cannot, says so: the file's path and the
    // system's reason, for the engine log.
    std::optional<std::string> WriteSavePath(const std::string& savePath) const;

    // Deletes the file; a failure is ignored.
    void Delete() const;

private:
    std::string m_path;
};
