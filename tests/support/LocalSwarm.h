#pragma once

#include "Process.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A real swarm on loopback for one test: an opentracker on a fresh port of
// 127.0.0.1 and an aria2c seeder on 127.0.0.2 serving a payload made for the
// test, with a torrent of its own (a unique name, so no two tests share a swarm).
class LocalSwarm {
public:
    struct Options {
        std::int64_t payloadSize = 24 << 20;
        int pieceSize = 1 << 20;
        std::string seederUploadLimit = "0"; // bytes per second, "0" for none; "2M" style accepted
    };

    LocalSwarm();
    explicit LocalSwarm(const Options& options);

    std::span<const char> TorrentBytes() const { return m_torrent; }
    const std::string& Name() const { return m_name; }
    const std::string& PayloadPath() const { return m_payloadPath; }
    int TrackerPort() const { return m_trackerPort; }

    // True when `file` holds exactly the payload.
    bool PayloadMatches(const std::string& file) const;

private:
    TempDir m_dir;
    std::string m_name;
    std::string m_payloadPath;
    int m_trackerPort = 0;
    std::vector<char> m_torrent;
    std::unique_ptr<Process> m_tracker;
    std::unique_ptr<Process> m_seeder;
};

// A v1 torrent of one file with one tracker.
std::vector<char> MakeTorrent(const std::string& payloadPath, int pieceSize, const std::string& announce);

// Requires the test to run in a private network namespace (only "lo"), as
// every test that starts a BitTorrent session must.
bool InPrivateNetwork();

// The body of an HTTP GET to 127.0.0.1:port, empty when it fails.
std::string HttpGet(int port, const std::string& target);
