#include "SettingsFile.h"

#include <QSaveFile>
#include <QSettings>
#include <QString>

#include <cstdio>

namespace {

QSettings Open(const std::string& path)
{
    return QSettings(QString::fromStdString(path), QSettings::IniFormat);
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

std::optional<std::string> SettingsFile::WriteValue(std::string_view section, std::string_view key,
                                                    const std::string& value) const
{
    QSettings settings = Open(m_path);
    settings.setValue(KeyOf(section, key), QString::fromStdString(value));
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

void SettingsFile::RemoveFile() const
{
    std::remove(m_path.c_str());
}
