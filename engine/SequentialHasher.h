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

// The payload's files as a check reads them: the torrent's layout, and the
// folder they are saved in.
struct PayloadLayout {
    lt::file_storage files;
    std::string savePath;
};

// What hashing one piece gave: its SHA-1 (of the whole piece, the padding
// between files as zeroes), the SHA-256 of each 16 KiB block of its file's
// part (a v2 tree's leaves), or why the piece could not be read.
struct PieceHashes {
    lt::piece_index_t piece{0};
    lt::sha1_hash v1;
    std::vector<lt::sha256_hash> blocks;
    lt::storage_error error;
};

// One piece to hash.
struct PieceHashJob {
    std::shared_ptr<const PayloadLayout> layout;
    lt::piece_index_t piece{0};
    bool v1 = false;
    int v2Blocks = 0;
    // Called on a hashing thread, unless the hasher stopped first.
    std::function<void(PieceHashes)> done;
};

// Hashes pieces the way a disk likes to be read for it: one thread reads the
// pieces in the order they were asked for, each file from its start towards
// its end in long reads, and other threads hash what it has read. Several
// pieces hashed at once by threads that each read their own would give a
// hard disk short reads all over the file: a 7200 rpm disk then delivers half
// its speed. In the page cache or on a fast SSD the hashing on every core is
// what sets the pace.
class SequentialHasher {
public:
    explicit SequentialHasher(int hashingThreads);
    // Stops and waits for the threads, however long a read takes.
    ~SequentialHasher();
    SequentialHasher(const SequentialHasher&) = delete;
    SequentialHasher& operator=(const SequentialHasher&) = delete;

    // Queues `job` after those queued before; any thread may call it.
    void Hash(PieceHashJob job);

    // Stops: jobs not yet read are dropped, and no `done` is called from now
    // on once this returns. Waits at most `patience` for a read under way (a
    // sleeping disk, a network share that stalls): the threads then end on
    // their own, touching nothing but what they share with no one. True when
    // they ended in time.
    bool Stop(std::chrono::milliseconds patience);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    int m_hashingThreads;
};
