#pragma once

#include <SettingsStore.h>

#include <string>

// The settings file as Windows' private-profile (INI) file, read and written
// through the system's profile functions.
class ProfileSettingsFile final : public SettingsStore {
public:
    explicit ProfileSettingsFile(std::string path) : m_path(std::move(path)) {}

    std::string ReadSavePath(const std::string& fallback) const override;
    std::optional<std::string> WriteSavePath(const std::string& savePath) const override;
    void Delete() const override;

private:
    std::string m_path;
};
