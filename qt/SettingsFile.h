#pragma once

#include <SettingsStore.h>

#include <string>

// The settings file as an INI file that Qt reads and writes.
class SettingsFile final : public SettingsStore {
public:
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }

    std::string ReadSavePath(const std::string& fallback) const override;
    std::optional<std::string> WriteSavePath(const std::string& savePath) const override;
    void Delete() const override;

private:
    std::string m_path;
};
