#include "support/Process.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <TcpRoundTrips.h>
#include <swarm/SessionConfiguration.h>
#include <swarm/UplinkGuard.h>
#include <trust/WrittenFiles.h>

#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// `ip` with `arguments` in the test's own network namespace.
void Ip(const TempDir& dir, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "ip");
    Process ip(arguments, dir / "ip.log");
    ASSERT_EQ(ip.Wait(30), 0) << arguments[1] << " " << arguments[2] << " " << arguments[3];
}

// The classes libtorrent puts a peer at `address` in.
std::uint32_t ClassesOf(lt::session& session, const char* address)
{
    return session.get_peer_class_filter().access(lt::make_address(address));
}

// The player's other PC, over IPv4 on the home's subnet or over IPv6 on the
// home's prefix or link-local, is in libtorrent's local class alone, also
// for an address the computer got after the start; a peer on the internet is
// in the global class and the guard's.
TEST(UplinkGuard, PeersOnThePlayersOwnNetworksAreNeverGuarded)
{
    TempDir dir;
    Ip(dir, {"addr", "add", "203.0.113.5/24", "dev", "lo"});
    Ip(dir, {"-6", "addr", "add", "2001:db8:44:1::5/64", "dev", "lo"});
    std::error_code readError;
    lt::session session(
        MakeSessionParams("/nonexistent/download.ses_state", readError, std::make_shared<WrittenFiles>()));
    ScriptedHost host(dir.Path().string());
    UplinkGuard guard(host);
    guard.StartRun(session);

    const std::uint32_t local = 1U << static_cast<std::uint32_t>(lt::session::local_peer_class_id);
    const std::uint32_t global = 1U << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
    for (const char* home : {"203.0.113.77", "2001:db8:44:1::abcd", "fe80::1234", "192.168.1.9"})
        EXPECT_EQ(ClassesOf(session, home), local) << home;
    for (const char* internet : {"198.18.3.1", "2001:db8:99::1"}) {
        const std::uint32_t classes = ClassesOf(session, internet);
        EXPECT_TRUE(classes & global) << internet;
        EXPECT_EQ(std::popcount(classes), 2) << internet << ": the global class and the guard's";
    }

    Ip(dir, {"addr", "add", "198.51.100.5/24", "dev", "lo"});
    EXPECT_NE(ClassesOf(session, "198.51.100.9"), local);
    guard.AddressesChanged(session);
    EXPECT_EQ(ClassesOf(session, "198.51.100.9"), local);
}

// The sensor: the round trip of the process's own TCP connection grows by the
// queue that the line's buffer holds (a token bucket of 8 Mbit/s with 400 ms
// of buffer on loopback), against the least it has seen.
TEST(UplinkGuard, OurOwnConnectionsSeeTheLinesQueue)
{
    TempDir dir;
    Ip(dir, {"link", "set", "lo", "mtu", "1500"});
    {
        Process tc({"tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", "8mbit", "burst", "16kb", "latency",
                    "400ms"},
                   dir / "tc.log");
        ASSERT_EQ(tc.Wait(30), 0);
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const int sender = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int receiver = accept(listener, nullptr, nullptr);
    ASSERT_GE(receiver, 0);

    std::atomic<bool> done = false;
    std::thread reading([&] {
        char buffer[65536];
        while (read(receiver, buffer, sizeof buffer) > 0) {
        }
    });
    std::thread writing([&] {
        const std::vector<char> buffer(65536, 'x');
        while (!done && write(sender, buffer.data(), buffer.size()) > 0) {
        }
    });
    const unsigned short port = ntohs(address.sin_port);
    std::chrono::microseconds queue{0};
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         queue < 50ms && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms))
        for (const TcpRoundTrip& trip : OwnTcpRoundTrips())
            if (trip.address == "127.0.0.1" && trip.port == port)
                queue = trip.smoothed - trip.least;
    done = true;
    shutdown(sender, SHUT_RDWR);
    shutdown(receiver, SHUT_RDWR);
    writing.join();
    reading.join();
    for (const int fd : {sender, receiver, listener})
        close(fd);
    EXPECT_GE(queue, 50ms);
}

} // namespace
