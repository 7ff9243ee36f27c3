#pragma once

#include <FileState.h>

#include <libtorrent/bitfield.hpp>
#include <libtorrent/file_storage.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// What a resume file vouches for: the state of each of the torrent's files
// when the resume data was saved. libtorrent checks only that the files exist
// (and, for a complete download, are long enough), so a payload moved away and
// fetched again, replaced, or written by anything after the save would
// otherwise be trusted with pieces it no longer holds. The stamp keeps what
// the system moves with every change: the status change time and the file's
// identity as well as its size and write time, which programs set back.
using FileStamp = FileState;
using PayloadStamp = std::vector<FileStamp>;

// The stamp of a file that does not exist.
inline constexpr FileStamp kMissingFile{.size = -1};

// The stamp of the torrent's files in `savePath` as they are now.
PayloadStamp StampPayload(const lt::file_storage& files, const std::string& savePath);

// A file of the torrent that was longer than the torrent says.
struct GrownFile {
    std::string path;
    std::int64_t size = 0;
    std::int64_t torrentSize = 0;
    std::error_code failure; // the system's reason when it could not be cut back
};

// Cuts each of the torrent's files that is longer than the torrent's own back
// to the torrent's size: libtorrent never writes past a file's end, so what
// lies beyond was appended by another program (a patcher, a sync client, a
// copy that resumed into it), and a file with it is not the installer.
std::vector<GrownFile> TrimGrownFiles(const lt::file_storage& files, const std::string& savePath);

// A path of the torrent's that holds what the program must not write through,
// cut or replace: a link (it leads out of the folder), a file with other
// names elsewhere (a hard link: writing it writes them), or anything but a
// regular file where a file belongs (a FIFO, a socket, a device), or a folder
// there.
struct ForeignEntry {
    std::string path;
    PathEntry entry;
};

// What stands on the way from `savePath` to the torrent's file at `path`
// inside it (its folders in the save folder, and the file) that is not a
// plain folder or file of the folder's own; none when all are, or missing.
std::optional<ForeignEntry> ForeignOnTheWay(const std::string& savePath, const std::string& path);

// The torrent's files in `savePath` that are not plain files of their own,
// and the folders on the way to them inside it (a torrent of several files
// has a folder of its own) that are not plain folders. Missing ones are fine:
// libtorrent creates them.
std::vector<ForeignEntry> ForeignEntries(const lt::file_storage& files, const std::string& savePath);

// The pieces outside `claimed` whose every byte is data the files hold on the
// disk: what a crash left written since the last resume file, or a payload
// put back into the folder. A piece that spans a hole (where libtorrent never
// wrote) or the end of a file is not among them.
lt::typed_bitfield<lt::piece_index_t> PiecesOnDisk(const lt::file_storage& files, const std::string& savePath,
                                                   const lt::typed_bitfield<lt::piece_index_t>& claimed);

// A file that could not be flushed, and the system's reason.
struct FlushFailure {
    std::string path;
    std::error_code reason;
};

// Makes every byte written to the torrent's existing files reach the disk.
// The first file that could not be flushed, if any.
std::optional<FlushFailure> SyncPayload(const lt::file_storage& files, const std::string& savePath);
