/*
 * Parses the torrent's metainfo and builds resume file paths in the save folder, where saving uses
 * one name and loading picks between two.
 */
#include "TorrentSource.h"

#include <filesystem>

std::string download_filename;

namespace {

std::string ResumePath(const std::string& savePath, const std::string& name, const char* extension)
{
    // The extension is appended, not swapped: a torrent named a.b gives a.b.resume.
    return (std::filesystem::path(savePath) / (name + extension)).string();
}

} // namespace

std::shared_ptr<lt::torrent_info> LoadTorrentResource(std::span<const char> bytes)
{
    return std::make_shared<lt::torrent_info>(lt::span<const char>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())),
                                              lt::from_span);
}

std::string ResumeSavePath(const std::string& savePath, const std::string& name)
{
    return ResumePath(savePath, name, ".resume");
}

std::string ResumeLoadPath(const std::string& savePath, const std::string& name)
{
    const std::string fastResume = ResumePath(savePath, name, ".fastresume");
    const std::string ownResume = ResumeSavePath(savePath, name);
    std::error_code ec;
    // With ec given, a failed look counts as absent instead of throwing; when both exist,
    // .fastresume is taken.
    if (!std::filesystem::exists(fastResume, ec) && std::filesystem::exists(ownResume, ec))
        return ownResume;
    return fastResume;
}
