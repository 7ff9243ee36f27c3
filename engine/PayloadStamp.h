#pragma once

#include <libtorrent/file_storage.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a resume file vouches for: the size and modification time of each of
// the torrent's files when the resume data was saved. libtorrent checks only
// that the files exist (and, for a complete download, are long enough), so a
// payload moved away and fetched again, replaced, or written by anything after
// the save would otherwise be trusted with pieces it no longer holds.
struct FileStamp {
    std::int64_t size = -1; // -1: the file did not exist
    std::int64_t modified = 0;

    bool operator==(const FileStamp&) const = default;
};
using PayloadStamp = std::vector<FileStamp>;

// The stamp of the torrent's files in `savePath` as they are now.
PayloadStamp StampPayload(const lt::file_storage& files, const std::string& savePath);

// A file that could not be flushed, and the system's reason.
struct FlushFailure {
    std::string path;
    std::string reason;
};

// Makes every byte written to the torrent's existing files reach the disk.
// The first file that could not be flushed, if any.
std::optional<FlushFailure> SyncPayload(const lt::file_storage& files, const std::string& savePath);
