#pragma once

#include <SettingsStore.h>

#include <string>

// The settings file as an INI file that Qt reads and writes.
class SettingsFile final : public SettingsStore {
public:
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const override { return m_path; }

private:
    void RemoveFile() const override;
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const override;
    std::error_code WriteValue(std::string_view section, std::string_view key,
                               const std::string& value) const override;

    std::string m_path;
};
