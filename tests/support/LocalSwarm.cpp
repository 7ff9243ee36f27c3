#include "LocalSwarm.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

void WritePayload(const std::string& path, std::int64_t size, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t written = 0; written < size;) {
        for (auto& word : block)
            word = random();
        const auto chunk = std::min<std::int64_t>(size - written, static_cast<std::int64_t>(block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), chunk);
        written += chunk;
    }
}

} // namespace

std::vector<char> MakeTorrent(const std::string& payloadPath, int pieceSize, const std::string& announce,
                              TorrentKind kind)
{
    lt::file_storage files;
    lt::add_files(files, payloadPath);
    const lt::create_flags_t flags = kind == TorrentKind::V1 ? lt::create_torrent::v1_only
        : kind == TorrentKind::V2                            ? lt::create_torrent::v2_only
                                                             : lt::create_flags_t{};
    lt::create_torrent torrent(files, pieceSize, flags);
    torrent.add_tracker(announce, 0);
    lt::set_piece_hashes(torrent, std::filesystem::path(payloadPath).parent_path().string());
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    return bytes;
}

namespace {

// The hashes peers announce the torrent under, one per line: the v1 hash
// and the v2 hash cut to 20 bytes, as far as the torrent has them.
std::string AnnouncedHashes(const std::vector<char>& torrent)
{
    const lt::info_hash_t hashes = lt::torrent_info(torrent, lt::from_span).info_hashes();
    std::ostringstream hex;
    if (hashes.has_v1())
        hex << hashes.v1 << "\n";
    if (hashes.has_v2())
        hex << lt::sha1_hash(hashes.v2.data()) << "\n";
    return hex.str();
}

template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace

std::vector<std::string> PeerToolCommand(const std::string& torrentPath, const std::string& folder,
                                         const std::string& address, int uploadLimit)
{
    return {"/usr/bin/python3", PACKFETCH_SOURCE_DIR "/tools/libtorrent-peer.py", torrentPath, folder, address,
            std::to_string(FreePort()), "--upload-limit", std::to_string(uploadLimit)};
}

std::string HttpGet(int port, const std::string& target)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout {2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
                response.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    const auto body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
}

LocalSwarm::LocalSwarm() : LocalSwarm(Options{}) {}

LocalSwarm::LocalSwarm(const Options& options)
{
    static int counter = 0;
    m_name = "payload-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".bin";
    const std::string seedFolder = m_dir / "seed";
    std::filesystem::create_directories(seedFolder);
    m_payloadPath = seedFolder + "/" + m_name;
    WritePayload(m_payloadPath, options.payloadSize, static_cast<unsigned>(counter));

    m_trackerPort = FreePort();
    const std::string announce = "http://127.0.0.1:" + std::to_string(m_trackerPort) + "/announce";
    m_torrent = MakeTorrent(m_payloadPath, options.pieceSize, announce, options.torrent);
    const std::string torrentPath = TorrentPath();
    std::ofstream(torrentPath, std::ios::binary).write(m_torrent.data(), static_cast<std::streamsize>(m_torrent.size()));
    WriteFile(m_dir / "whitelist", AnnouncedHashes(m_torrent));
    WriteFile(m_dir / "opentracker.conf", "access.stats 127.0.0.1\n");

    const std::string port = std::to_string(m_trackerPort);
    m_tracker = std::make_unique<Process>(
        std::vector<std::string>{"opentracker", "-i", "127.0.0.1", "-p", port, "-P", port, "-w", m_dir / "whitelist",
                                 "-f", m_dir / "opentracker.conf"},
        m_dir / "tracker.log");
    std::vector<std::string> seeder;
    switch (options.seeder) {
    case Seeder::Aria2c:
        seeder = {"aria2c", "--dir=" + seedFolder, "--check-integrity=true", "--seed-ratio=0.0",
                  "--bt-tracker-interval=1", "--interface=127.0.0.2", "--listen-port=" + std::to_string(FreePort()),
                  "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false", "--enable-peer-exchange=false",
                  "--summary-interval=0", "--console-log-level=warn",
                  "--max-overall-upload-limit=" + std::to_string(options.seederUploadLimit), torrentPath};
        break;
    case Seeder::Ctorrent:
        seeder = {"ctorrent", "-e", "1", "-i", "127.0.0.2", "-p", std::to_string(FreePort()), "-s", m_payloadPath};
        if (options.seederUploadLimit > 0)
            seeder.insert(seeder.end(), {"-U", std::to_string(options.seederUploadLimit / 1024)});
        seeder.push_back(torrentPath);
        break;
    case Seeder::Libtorrent:
        seeder = PeerToolCommand(torrentPath, seedFolder, "127.0.0.2", options.seederUploadLimit);
        break;
    case Seeder::LibtorrentOverIPv6:
        seeder = PeerToolCommand(torrentPath, seedFolder, "::1", options.seederUploadLimit);
        seeder.insert(seeder.end(), {"--connect", "[::1]:6881-6891"});
        break;
    }
    m_seeder = std::make_unique<Process>(seeder, m_dir / "seeder.log");
    if (options.seeder == Seeder::LibtorrentOverIPv6)
        return; // no announce to wait for

    const bool announced = WaitFor(
        [&] {
            // Peers, seeds among them: a seeder that checks its files may
            // announce itself before it knows it is one.
            const std::string stats = HttpGet(m_trackerPort, "/stats?mode=everything");
            const auto count = stats.find("<count>", stats.find("<peers>"));
            return count != std::string::npos && stats.compare(count + 7, 1, "0") != 0;
        },
        std::chrono::seconds(120));
    if (!announced)
        throw std::runtime_error("the seeder did not announce itself; see " + (m_dir / "seeder.log"));
}

bool LocalSwarm::PayloadMatches(const std::string& file) const
{
    return ReadFile(file) == ReadFile(m_payloadPath);
}
