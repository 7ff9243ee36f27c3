#include "SettingsStore.h"

#include <Utf8Path.h>

#include <filesystem>
#include <system_error>

namespace {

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

} // namespace

SettingsStore::SaveFolderChoice SettingsStore::ChooseSaveFolder(const std::string& fallback) const
{
    std::string stored = ReadSavePath(fallback);
    const std::string problem = Unusable(stored);
    if (problem.empty())
        return {std::move(stored), {}};
    return {fallback, "the save folder \"" + stored + "\" of the settings file " + problem + ": saving into " + fallback};
}
