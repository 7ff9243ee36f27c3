#include "SettingsFile.h"

#include <QSaveFile>
#include <QSettings>
#include <QString>

#include <cstdio>

namespace {

constexpr auto kSavePathKey = "Downloader/SavePath";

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
    return settings.value(kSavePathKey).toString().toStdString();
}

std::optional<std::string> SettingsFile::WriteSavePath(const std::string& savePath) const
{
    QSettings settings = Open(m_path);
    settings.setValue(kSavePathKey, QString::fromStdString(savePath));
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return std::nullopt;
    // QSettings tells only that it failed. Its writer puts a temporary file
    // beside the target and renames it; trying the same gives the system's reason.
    QSaveFile probe(QString::fromStdString(m_path));
    const QString reason = probe.open(QIODevice::WriteOnly) ? QStringLiteral("the file is not writable")
                                                            : probe.errorString();
    probe.cancelWriting();
    return "cannot write the settings file " + m_path + ": " + reason.toStdString();
}

void SettingsFile::Delete() const
{
    std::remove(m_path.c_str());
}
