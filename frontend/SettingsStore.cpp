#include "SettingsStore.h"

#include <ErrorText.h>
#include <Utf8Path.h>

#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view kFolderSection = "Downloader";
constexpr std::string_view kFolderKey = "SavePath";
constexpr std::string_view kLimitsSection = "SpeedLimits";
constexpr std::string_view kUploadKey = "Upload";
constexpr std::string_view kDownloadKey = "Download";

// Why `folder` cannot be saved into as it is; empty when it can.
std::string Unusable(const std::string& folder)
{
    if (folder.empty())
        return "is empty";
    const std::filesystem::path path = PathFromUtf8(folder);
    if (!path.is_absolute())
        return "is not an absolute path";
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
        return "is not a folder";
    return {};
}

// A stored limit in bytes per second: 0 unless a whole number of kB/s.
int BytesPerSecond(const std::optional<std::string>& kilobytes)
{
    const std::optional<int> value = kilobytes ? ParseKilobytes(*kilobytes) : std::nullopt;
    return value ? BytesPerSecondFromKilobytes(*value) : 0;
}

} // namespace

std::string SettingsStore::ReadSavePath(const std::string& fallback) const
{
    return ReadValue(kFolderSection, kFolderKey).value_or(fallback);
}

SettingsStore::SavePathChoice SettingsStore::ChooseSavePath(const std::string& fallback) const
{
    std::string stored = ReadSavePath(fallback);
    const std::string problem = Unusable(stored);
    if (problem.empty())
        return {std::move(stored), {}};
    return {fallback, "the save folder \"" + stored + "\" of the settings file " + problem + ": saving into " + fallback};
}

// A start with the folder the file already holds writes nothing: a write is
// flushed to the disk (Qt's), and a flush right after a large download waits
// for the file system to write back what the download left in the page cache.
std::error_code SettingsStore::WriteSavePath(const std::string& savePath) const
{
    if (ReadValue(kFolderSection, kFolderKey) == savePath)
        return {};
    return WriteValue(kFolderSection, kFolderKey, savePath);
}

std::optional<RateLimits> SettingsStore::ReadSpeedLimits() const
{
    const std::optional<std::string> upload = ReadValue(kLimitsSection, kUploadKey);
    const std::optional<std::string> download = ReadValue(kLimitsSection, kDownloadKey);
    if (!upload && !download)
        return std::nullopt;
    return RateLimits{BytesPerSecond(upload), BytesPerSecond(download)};
}

std::error_code SettingsStore::WriteSpeedLimits(const RateLimits& limits) const
{
    if (std::error_code failure = WriteValue(kLimitsSection, kUploadKey, std::to_string(limits.upload / kBytesPerKilobyte)))
        return failure;
    return WriteValue(kLimitsSection, kDownloadKey, std::to_string(limits.download / kBytesPerKilobyte));
}

std::string SettingsStore::WriteFailure(const std::error_code& failure) const
{
    return "cannot write the settings file " + Path() + ": " + ErrorText(failure);
}

void SettingsStore::Delete() const
{
    const std::optional<RateLimits> limits = ReadSpeedLimits();
    RemoveFile();
    if (limits && (limits->upload != 0 || limits->download != 0))
        WriteSpeedLimits(*limits);
}
