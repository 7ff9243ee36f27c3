/*
 * Builds a swarm in a fixed order: payload, torrent, then tracker and seeder. The torrent needs
 * the payload's hashes and the tracker's port, and the script needs the finished torrent file. The
 * environment given to the script at the start is kept, so that later stop commands name the same
 * tracker and seeder.
 */
#include "LocalSwarm.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace {

// The same seed gives the same bytes. Data goes out in blocks of 2^17 words of 8 bytes, 1 MiB,
// each filled anew; the last is cut to what remains, so 2.5 MiB is written as 1, 1 and 0.5 MiB. A
// size of 0 leaves an empty file.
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
    // Hybrid has no flag of its own: without either "only" flag libtorrent makes a torrent with
    // both v1 and v2 hashes.
    const lt::create_flags_t flags = kind == TorrentKind::V1 ? lt::create_torrent::v1_only
        : kind == TorrentKind::V2                            ? lt::create_torrent::v2_only
                                                             : lt::create_flags_t{};
    lt::create_torrent torrent(files, pieceSize, flags);
    torrent.add_tracker(announce, 0);
    // The paths in `files` begin with the payload's own name, so hashing starts from its parent
    // folder. It reads the payload from disk and has to come before generate().
    lt::set_piece_hashes(torrent, std::filesystem::path(payloadPath).parent_path().string());
    std::vector<char> bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    return bytes;
}

namespace {

const std::string kSwarmScript = PACKFETCH_SOURCE_DIR "/scripts/swarm.sh";

// Runs the local swarm's script with `arguments` and the environment that
// says where its tracker and seeder are; true when it succeeded.
bool RunSwarmScript(const std::vector<std::string>& environment, const std::vector<std::string>& arguments,
                    const std::string& logFile)
{
    // `env` sets the NAME=value pairs for the script alone and leaves the test's own environment
    // as it is.
    std::vector<std::string> command{"env"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(kSwarmScript);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Process(command, logFile).Wait(300) == 0;
}

} // namespace

std::vector<std::string> PeerToolCommand(const std::string& torrentPath, const std::string& folder,
                                         const std::string& address, int uploadLimit)
{
    return {"/usr/bin/python3", PACKFETCH_SOURCE_DIR "/tools/libtorrent-peer.py", torrentPath, folder, address,
            std::to_string(FreePort()), "--upload-limit", std::to_string(uploadLimit)};
}

LocalSwarm::LocalSwarm() : LocalSwarm(Options{}) {}

LocalSwarm::LocalSwarm(const Options& options)
{
    // The counter separates the swarms of one process, the process id those of tests running side
    // by side. It also seeds the payload, so each swarm in a process gets different content.
    static int counter = 0;
    m_name = "payload-" + std::to_string(getpid()) + "-" + std::to_string(++counter)
        + (options.fileSizes.empty() ? ".bin" : "");
    const std::string seedFolder = m_dir / "seed";
    std::filesystem::create_directories(seedFolder);
    m_payloadPath = seedFolder + "/" + m_name;
    if (options.fileSizes.empty()) {
        WritePayload(m_payloadPath, options.payloadSize, static_cast<unsigned>(counter));
    } else {
        std::filesystem::create_directories(m_payloadPath);
        // Leaves each swarm 256 seeds of its own: the first swarm's files use 257, 258 and so on,
        // the second's start at 513.
        unsigned seed = static_cast<unsigned>(counter) << 8;
        for (std::size_t i = 0; i < options.fileSizes.size(); ++i)
            WritePayload(m_payloadPath + "/part-" + std::to_string(i + 1) + ".bin", options.fileSizes[i], ++seed);
    }

    const int trackerPort = FreePort();
    const std::string tracker = options.trackerHost + ":" + std::to_string(trackerPort);
    const std::string announce = "http://" + tracker + "/announce";
    m_torrent = MakeTorrent(m_payloadPath, options.pieceSize, announce, options.torrent);
    const std::string torrentPath = TorrentPath();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(torrentPath, std::ios::binary).write(m_torrent.data(), static_cast<std::streamsize>(m_torrent.size()));

    // The swarm the demo and the benchmarks use, its seeder on a port of its own.
    const char* kinds[] = {"aria2c", "ctorrent", "libtorrent", "libtorrent-ipv6"};
    const std::string limit = std::to_string(options.seederUploadLimit);
    // The limit is in bytes per second, but ctorrent's option is given in units of 1024: 1048576
    // becomes "-U 1024". No limit leaves the options empty.
    const std::string uploadLimit = options.seederUploadLimit == 0 ? std::string()
        : options.seeder == Seeder::Aria2c                         ? "--max-overall-upload-limit=" + limit
        : options.seeder == Seeder::Ctorrent ? "-U " + std::to_string(options.seederUploadLimit / 1024)
                                             : "--upload-limit " + limit;
    m_environment = {"SWARM_TRACKER=" + tracker,
                     "SWARM_SEEDER=127.0.0.2:" + std::to_string(FreePort()), "SEEDER_OPTIONS=" + uploadLimit};
    // `kinds` is indexed by the Seeder value, so its entries must keep the order of that
    // enumeration.
    if (!RunSwarmScript(m_environment,
                        {"start", m_dir / "swarm", torrentPath, seedFolder, kinds[static_cast<int>(options.seeder)]},
                        m_dir / "swarm-start.log"))
        throw std::runtime_error("the local swarm did not come up; see " + (m_dir / "swarm-start.log") + " and "
                                 + (m_dir / "swarm"));
}

LocalSwarm::~LocalSwarm()
{
    // Members are destroyed after this body, so the script still finds its folder in m_dir. The
    // result is ignored.
    RunSwarmScript(m_environment, {"stop", m_dir / "swarm"}, m_dir / "swarm-stop.log");
}

void LocalSwarm::StopSeeder()
{
    RunSwarmScript(m_environment, {"stop-seeder", m_dir / "swarm"}, m_dir / "swarm-stop.log");
}

bool LocalSwarm::PayloadMatches(const std::string& path) const
{
    // The payload's own form decides how to compare: a single file directly, a folder file by file
    // under the same names. The parts lie directly in the folder, so no recursion is needed.
    if (!std::filesystem::is_directory(m_payloadPath))
        return ReadFile(path) == ReadFile(m_payloadPath);
    for (const auto& part : std::filesystem::directory_iterator(m_payloadPath)) {
        const std::string name = part.path().filename().string();
        if (ReadFile(path + "/" + name) != ReadFile(part.path().string()))
            return false;
    }
    return true;
}
