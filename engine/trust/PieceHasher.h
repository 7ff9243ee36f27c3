#pragma once

#include <libtorrent/file_storage.hpp>
#include <libtorrent/sha1_hash.hpp>
#include <libtorrent/storage_defs.hpp>
#include <libtorrent/units.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Hashing the payload's pieces in the order a disk reads best.

// The payload's files as a check reads them: the torrent's layout, and the
// folder they are saved in.
struct PayloadLayout {
    lt::file_storage files;
    std::string savePath;
};

// What hashing one piece gave: its SHA-1 (of the whole piece, the padding
// between files as zeroes), the SHA-256 of each 16 KiB block of its file's
// part (a v2 tree's leaves), or why the piece could not be read; and the
// bytes, when asked for.
struct PieceHashes {
    lt::piece_index_t piece{0};
    lt::sha1_hash v1;
    std::vector<lt::sha256_hash> blocks;
    lt::storage_error error;
    // The piece's bytes as read (the padding as zeroes), when the job kept them.
    std::vector<char> bytes;
};

// One piece to hash.
struct PieceHashJob {
    std::shared_ptr<const PayloadLayout> layout;
    lt::piece_index_t piece{0};
    bool v1 = false;
    int v2Blocks = 0;
    // Called on a hashing thread, unless the hasher stopped first.
    std::function<void(PieceHashes)> done;
    bool keepBytes = false; // the hashes carry the piece's bytes
};

// Hashes pieces the way a disk likes to be read for them: in the order they
// were asked for, a few at a time, each read from its files in reads of a
// mebibyte and hashed as it comes. libtorrent's own check reads 16 KiB at a
// time on every hashing thread at once: a hard disk then gets short reads all
// over the file, and a 7200 rpm disk delivers half its speed. A few long
// reads close together keep a hard disk at its sequential speed and give an
// SSD the several requests at once it needs to be fast.
class PieceHasher {
public:
    // How long a stop waits for a read that does not return. A close waits
    // that long at most for a check's read on a disk that stalls.
    static constexpr std::chrono::seconds kStallPatience{5};

    PieceHasher();
    // Stops, unless Stop was called before.
    ~PieceHasher();
    PieceHasher(const PieceHasher&) = delete;
    PieceHasher& operator=(const PieceHasher&) = delete;

    // Queues `job` after those queued before; any thread may call it.
    void Hash(PieceHashJob job);

    // Stops: pieces not yet begun are dropped, those under way end at their
    // next read, and no `done` is called once this returns. Waits at most
    // `patience` for a read that does not return (a sleeping disk, a network
    // share that stalls): its thread then ends on its own once it returns,
    // touching nothing but what it shares with no one (the `done` of its
    // piece goes with the stop). True when every thread ended in time. Once
    // stopped, it waits no more.
    bool Stop(std::chrono::milliseconds patience = kStallPatience);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    int m_threads;
};
