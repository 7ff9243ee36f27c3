// Two copies of the program trade over uTP, the transport that gives way to a
// household's other traffic on a home line.
#include "support/EngineRun.h"
#include "support/PeerHost.h"

#include <driver/TorrentSource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Whether a TCP connection with `address` (dotted IPv4) is established in
// this network namespace, but for one to or from `exceptPort` (the
// tracker's). /proc/net/tcp writes addresses and ports in hexadecimal, the
// address in the machine's byte order.
bool TcpConnectionWith(const std::string& address, int exceptPort)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    char wanted[16], except[8];
    std::snprintf(wanted, sizeof wanted, "%02X%02X%02X%02X:", d, c, b, a);
    std::snprintf(except, sizeof except, ":%04X", exceptPort);
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "01" && remote.starts_with(wanted) && !local.ends_with(except) && !remote.ends_with(except))
            return true;
    }
    return false;
}

using Utp = EngineRun;

// A copy that seeds on another computer and a copy that downloads, with
// nobody else to trade with: the payload comes whole, and no TCP connection
// ever joins them.
TEST_F(Utp, TwoCopiesTradeOverUtp)
{
    const PeerHost peer;
    ASSERT_TRUE(peer.Up()) << "network namespaces need root";
    LocalSwarm swarm({.trackerHost = PeerHost::kOurAddress});
    swarm.StopSeeder();
    TempDir seedFolder;
    fs::copy_file(swarm.PayloadPath(), seedFolder / swarm.Name());
    const int trackerPort = std::stoi(LoadTorrentResource(swarm.TorrentBytes())->trackers().front().url.substr(
        std::string("http://").size() + std::string(PeerHost::kOurAddress).size() + 1));

    ScriptedHost seeder(seedFolder.Path().string());
    std::atomic<bool> seedingStarted{false}, downloaded{false};
    seeder.onPump = [&](ScriptedHost& self) {
        seedingStarted = seedingStarted || Seeding(self);
        if (downloaded)
            self.m_state.Quit();
    };
    std::thread seeding([&] { peer.Run([&] { DownloadEngine(seeder, swarm.TorrentBytes()).RunDownload(); }); });
    // The downloading copy finds the seeding one at its first announce.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!seedingStarted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    ScriptedHost host(SavePath());
    bool tcpSeen = false;
    host.onPump = [&](ScriptedHost& self) {
        tcpSeen = tcpSeen || TcpConnectionWith(PeerHost::kItsAddress, trackerPort);
        QuitWhenSeeding(self);
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
    downloaded = true;
    seeding.join();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
    EXPECT_FALSE(tcpSeen) << "the copies traded over TCP";

}

} // namespace
