#pragma once

#include "Process.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class TorrentKind { V1, Hybrid, V2 };

enum class Seeder {
    // On 127.0.0.2, found through the tracker; these two speak BitTorrent v1
    // only. aria2c 1.36 gets a hybrid torrent's v1 hash wrong (it drops the
    // v2 file tree's empty keys before hashing); Enhanced CTorrent hashes the
    // torrent's own bytes.
    Aria2c,
    Ctorrent,
    Libtorrent, // python3-libtorrent on 127.0.0.2, found through the tracker
    // python3-libtorrent on ::1 alone, out of the tracker's reach: it connects
    // to [::1]:6881-6891 itself
    LibtorrentOverIPv6,
};

// The peer tool of tools/, started with Debian's python3 (which has libtorrent).
std::vector<std::string> PeerToolCommand(const std::string& torrentPath, const std::string& folder,
                                         const std::string& address, int uploadLimit = 0);

// A real swarm on loopback for one test, started by scripts/swarm.sh as the
// demo's and the benchmarks' is: an opentracker on a fresh port of 127.0.0.1
// and a seeder serving a payload made for the test, with a torrent of its own
// (a unique name, so no two tests share a swarm).
class LocalSwarm {
public:
    struct Options {
        std::int64_t payloadSize = 24 << 20;
        int pieceSize = 1 << 20;
        int seederUploadLimit = 0; // bytes per second, 0 for none
        TorrentKind torrent = TorrentKind::V1;
        Seeder seeder = Seeder::Aria2c;
        // A folder of files of these sizes instead of one of `payloadSize`.
        std::vector<std::int64_t> fileSizes = {};
        // Where the tracker listens (and the torrent announces to).
        std::string trackerHost = "127.0.0.1";
    };

    LocalSwarm();
    explicit LocalSwarm(const Options& options);
    ~LocalSwarm();
    LocalSwarm(const LocalSwarm&) = delete;
    LocalSwarm& operator=(const LocalSwarm&) = delete;

    std::span<const char> TorrentBytes() const { return m_torrent; }
    // The torrent's name: its file's, or its folder's.
    const std::string& Name() const { return m_name; }
    const std::string& PayloadPath() const { return m_payloadPath; }
    std::string TorrentPath() const { return m_dir / "swarm.torrent"; }

    // Ends the seeder, so that our program is the only source left.
    void StopSeeder();

    // True when `path` (a file, or a folder of files) holds exactly the payload.
    bool PayloadMatches(const std::string& path) const;

private:
    TempDir m_dir;
    std::string m_name;
    std::string m_payloadPath;
    std::vector<char> m_torrent;
    std::vector<std::string> m_environment; // where scripts/swarm.sh puts the tracker and the seeder
};

// A torrent of one file, or of a folder of files, with one tracker.
std::vector<char> MakeTorrent(const std::string& payloadPath, int pieceSize, const std::string& announce,
                              TorrentKind kind = TorrentKind::V1);
