/*
 * Builds the two resume file paths from UTF-8 text and sorts those found on disk by their last
 * write time.
 */
#include "ResumeFiles.h"

#include <Utf8Path.h>
#include <WholeFile.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

std::string ResumePath(const std::string& savePath, const std::string& name, const char* extension)
{
    // The extension is appended to the name as text, so a name with a dot keeps all of it: "a.b"
    // gives "a.b.resume", not "a.resume".
    return Utf8FromPath(PathFromUtf8(savePath) / PathFromUtf8(name + extension));
}

} // namespace

long long ResumeFileLimit(const lt::torrent_info& torrent)
{
    constexpr long long kBesidesPieces = 1 << 20; // peers, trackers, counters, the payload's stamp
    // With 1,000,000 pieces the second value is 2,000,000 + 1,048,576 = 3,048,576 bytes, and the
    // larger of the two is the limit. 2LL keeps the product from overflowing int.
    return std::max(kLoadFileLimit, 2LL * torrent.num_pieces() + kBesidesPieces);
}

std::string ResumeSavePath(const std::string& savePath, const std::string& name)
{
    return ResumePath(savePath, name, ".resume");
}

std::vector<std::string> ResumeLoadPaths(const std::string& savePath, const std::string& name)
{
    const std::string fastResume = ResumePath(savePath, name, ".fastresume");
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    for (const std::string& path : {fastResume, ResumeSavePath(savePath, name)}) {
        std::error_code ec;
        // With `ec` passed, a missing file is an error code and not an exception, and is left out.
        const auto written = std::filesystem::last_write_time(PathFromUtf8(path), ec);
        if (!ec)
            found.emplace_back(written, path);
    }
    if (found.empty())
        return {fastResume};
    // Newest first; of two as old, the ".fastresume" as before.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& [written, path] : found)
        paths.push_back(std::move(path));
    return paths;
}
