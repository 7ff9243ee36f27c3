#pragma once

#include "PayloadStamp.h"

#include <libtorrent/file_storage.hpp>
#include <libtorrent/units.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The files libtorrent writes the payload into, each known by its identity on
// its volume: from the start for a file that was there, from libtorrent's
// first write for one it created. libtorrent keeps a file open while it
// downloads (until it flushes its files for a resume save), so a program that
// renames another file over the installer (a patcher, a sync client, an
// unpacker), or deletes it or the whole folder, leaves libtorrent writing
// into a file that is no longer in the folder: the pieces it counts are then
// not on the disk, and what is at the path is another file, or none.
class WrittenFiles {
public:
    // The start: the torrent's files in `savePath`, and their stamp `now` (a
    // missing file has none yet).
    void Start(const lt::file_storage& files, const std::string& savePath, const PayloadStamp& now);
    // The file where libtorrent may not write the payload's `piece` from
    // `offset` on for `length` bytes, if any: one in whose place a link, a
    // file with other names or a special file now stands (libtorrent opens
    // files by their path, and would write through it out of the folder).
    // Each file is looked at once a second at most. libtorrent's thread,
    // before a write.
    std::optional<lt::file_index_t> WriteRefusedAt(lt::piece_index_t piece, int offset, int length);
    // libtorrent wrote there; called on libtorrent's thread once a write is
    // done. A file it created is known from then on.
    void Wrote(lt::piece_index_t piece, int offset, int length);
    // The paths of the files that are not the ones libtorrent wrote: no longer
    // there, or another file in their place. Any thread.
    std::vector<std::string> Changed() const;
    // libtorrent has checked every piece of the files as they are now: they
    // are the ones it holds.
    void Rebase();

private:
    struct Identity {
        std::uint64_t volume = 0;
        std::uint64_t fileId = 0;
        bool operator==(const Identity&) const = default;
    };
    static std::optional<Identity> IdentityAt(const std::string& path);
    std::string PathOf(lt::file_index_t file) const;
    // The files a stretch of a piece lies in, the first and the last.
    std::pair<lt::file_index_t, lt::file_index_t> FilesOf(lt::piece_index_t piece, int offset, int length) const;

    mutable std::mutex m_mutex;
    lt::file_storage m_files;
    std::string m_savePath;
    // By file index; none for a file not yet there (or a pad file).
    std::vector<std::optional<Identity>> m_known;
    std::vector<std::chrono::steady_clock::time_point> m_lookedAt; // by file index
    // Files not yet known that libtorrent may create: while there are none,
    // a write costs nothing here.
    std::atomic<int> m_unknown{0};
};
