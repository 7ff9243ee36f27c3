/*
 * Keeps the save folder in an INI file, opening a fresh QSettings for each read or write so that
 * no settings object outlives a call.
 */
#include "SettingsFile.h"

#include <QSettings>
#include <QString>

#include <cstdio>

namespace {

constexpr auto kSavePathKey = "Downloader/SavePath";
// Applied when reading, not when writing, and counted in QString's UTF-16 units.
constexpr qsizetype kLongestValue = 255;

QSettings Open(const std::string& path)
{
    return QSettings(QString::fromStdString(path), QSettings::IniFormat);
}

} // namespace

std::string SettingsFile::ReadSavePath(const std::string& fallback) const
{
    const QSettings settings = Open(m_path);
    if (!settings.contains(kSavePathKey))
        return fallback;
    return settings.value(kSavePathKey).toString().left(kLongestValue).toStdString();
}

void SettingsFile::WriteSavePath(const std::string& savePath) const
{
    QSettings settings = Open(m_path);
    settings.setValue(kSavePathKey, QString::fromStdString(savePath));
    // Writes to disk now instead of leaving it to the destructor.
    settings.sync();
}

void SettingsFile::Delete() const
{
    std::remove(m_path.c_str());
}
