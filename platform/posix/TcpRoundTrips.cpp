#include "TcpRoundTrips.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uint8_t kEstablished = 1; // TCP_ESTABLISHED among the kernel's TCP states

// The peer of the TCP socket `fd` as text and port; false for anything else.
bool PeerOf(int fd, TcpRoundTrip& trip)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        trip.port = ntohs(v4.sin_port);
        return inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text) != nullptr && (trip.address = text, true);
    }
    if (peer.ss_family != AF_INET6)
        return false;
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    trip.port = ntohs(v6.sin6_port);
    const bool mapped = IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr);
    const void* bytes = mapped ? static_cast<const void*>(v6.sin6_addr.s6_addr + 12) : &v6.sin6_addr;
    return inet_ntop(mapped ? AF_INET : AF_INET6, bytes, text, sizeof text) != nullptr && (trip.address = text, true);
}

} // namespace

// Every descriptor of the process is looked at: the kernel answers TCP_INFO
// for its TCP sockets alone, and a descriptor that another thread closes or
// reuses meanwhile is only read, never changed.
std::vector<TcpRoundTrip> OwnTcpRoundTrips()
{
    std::vector<TcpRoundTrip> trips;
    DIR* descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return trips;
    const int own = dirfd(descriptors);
    while (const dirent* entry = readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || end == entry->d_name || fd == own)
            continue;
        int protocol = 0;
        socklen_t size = sizeof protocol;
        if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PROTOCOL, &protocol, &size) != 0 || protocol != IPPROTO_TCP)
            continue;
        tcp_info info{};
        size = sizeof info;
        if (getsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != kEstablished
            || info.tcpi_min_rtt == 0)
            continue;
        TcpRoundTrip trip;
        if (!PeerOf(static_cast<int>(fd), trip))
            continue;
        trip.smoothed = std::chrono::microseconds(info.tcpi_rtt);
        trip.least = std::chrono::microseconds(info.tcpi_min_rtt);
        trips.push_back(std::move(trip));
    }
    closedir(descriptors);
    return trips;
}
