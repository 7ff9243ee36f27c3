/*
 * Records or flushes a torrent's payload files, so that resume data can be tied to what is on the
 * disk. Both functions share one walk in file-index order that leaves out pad files, so a stamp's
 * entries match their files by position alone.
 */
#include "PayloadStamp.h"

#include <ErrorText.h>
#include <FileTimes.h>
#include <Utf8Path.h>
#include <WholeFile.h>

#include <filesystem>
#include <system_error>

namespace {

// Calls `visit` with the path of each of the torrent's files that holds
// payload (not the padding between files, which is never written).
template <typename Visit>
void ForEachPayloadFile(const lt::file_storage& files, const std::string& savePath, Visit visit)
{
    for (const lt::file_index_t index : files.file_range())
        if (!files.pad_file_at(index))
            visit(files.file_path(index, savePath));
}

} // namespace

PayloadStamp StampPayload(const lt::file_storage& files, const std::string& savePath)
{
    PayloadStamp stamp;
    ForEachPayloadFile(files, savePath, [&stamp](const std::string& path) {
        std::error_code sizeError, timeError;
        const std::filesystem::path file = PathFromUtf8(path);
        const auto size = std::filesystem::file_size(file, sizeError);
        const auto modified = LastWriteTime(path, timeError);
        // A file whose size or time cannot be read still gets an entry, the default {-1, 0}, so
        // later files keep their positions.
        if (sizeError || timeError)
            stamp.push_back({});
        else
            stamp.push_back({static_cast<std::int64_t>(size), modified.time_since_epoch().count()});
    });
    return stamp;
}

std::optional<FlushFailure> SyncPayload(const lt::file_storage& files, const std::string& savePath)
{
    std::optional<FlushFailure> failure;
    ForEachPayloadFile(files, savePath, [&failure](const std::string& path) {
        std::error_code ec;
        // After the first failure the walk goes on without flushing. A missing file is skipped,
        // not reported.
        if (!failure && std::filesystem::exists(PathFromUtf8(path), ec) && !SyncToDisk(path, ec))
            failure = FlushFailure{path, ErrorText(ec)};
    });
    return failure;
}
