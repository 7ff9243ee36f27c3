#include "PayloadStamp.h"

#include <Utf8Path.h>
#include <WholeFile.h>

#include <filesystem>
#include <system_error>

namespace {

// Calls `visit` with the index and path of each of the torrent's files that
// holds payload (not the padding between files, which is never written).
template <typename Visit>
void ForEachPayloadFile(const lt::file_storage& files, const std::string& savePath, Visit visit)
{
    for (const lt::file_index_t index : files.file_range())
        if (!files.pad_file_at(index))
            visit(index, files.file_path(index, savePath));
}

} // namespace

PayloadStamp StampPayload(const lt::file_storage& files, const std::string& savePath)
{
    PayloadStamp stamp;
    ForEachPayloadFile(files, savePath, [&stamp](lt::file_index_t, const std::string& path) {
        std::error_code ec;
        const FileState state = ReadFileState(path, ec);
        stamp.push_back(ec ? kMissingFile : state);
    });
    return stamp;
}

std::vector<GrownFile> TrimGrownFiles(const lt::file_storage& files, const std::string& savePath)
{
    std::vector<GrownFile> grown;
    ForEachPayloadFile(files, savePath, [&](lt::file_index_t index, const std::string& path) {
        std::error_code ec;
        const std::filesystem::path file = PathFromUtf8(path);
        if (!std::filesystem::is_regular_file(file, ec))
            return;
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
        const std::int64_t torrentSize = files.file_size(index);
        if (ec || size <= torrentSize)
            return;
        std::filesystem::resize_file(file, static_cast<std::uintmax_t>(torrentSize), ec);
        grown.push_back({path, size, torrentSize, ec});
    });
    return grown;
}

std::optional<FlushFailure> SyncPayload(const lt::file_storage& files, const std::string& savePath)
{
    std::optional<FlushFailure> failure;
    ForEachPayloadFile(files, savePath, [&failure](lt::file_index_t, const std::string& path) {
        std::error_code ec;
        if (failure || !std::filesystem::exists(PathFromUtf8(path), ec))
            return;
        SyncToDisk(path, ec);
        if (ec)
            failure = FlushFailure{path, ec};
    });
    return failure;
}
