#include "SettingsFile.h"

#include <QSettings>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QSettings Open(const std::string& path)
{
    return QSettings(QString::fromStdString(path), QSettings::IniFormat);
}

// QSettings tells only that it failed. Its writer puts a temporary file
// beside the target and renames it over it; making such a file gives the
// system's reason. When one can be made, the file itself is what refuses.
std::error_code ReasonWriteFails(const std::string& path)
{
    std::string probe = path + ".XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return {errno, std::generic_category()};
    close(fd);
    unlink(probe.c_str());
    return std::make_error_code(std::errc::permission_denied);
}

QString KeyOf(std::string_view section, std::string_view key)
{
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/')
        + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

std::optional<std::string> SettingsFile::ReadValue(std::string_view section, std::string_view key) const
{
    const QSettings settings = Open(m_path);
    if (!settings.contains(KeyOf(section, key)))
        return std::nullopt;
    return settings.value(KeyOf(section, key)).toString().toStdString();
}

std::error_code SettingsFile::WriteValue(std::string_view section, std::string_view key,
                                         const std::string& value) const
{
    QSettings settings = Open(m_path);
    settings.setValue(KeyOf(section, key), QString::fromStdString(value));
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return {};
    return ReasonWriteFails(m_path);
}

void SettingsFile::RemoveFile() const
{
    std::remove(m_path.c_str());
}
