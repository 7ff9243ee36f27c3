#pragma once

#include <chrono>
#include <string>
#include <vector>

// What the system's TCP knows of the round trip of one of this process's own
// connections: the smoothed figure of its last samples and the least it has
// seen (the line's own delay, without any queue).
struct TcpRoundTrip {
    std::string address; // the peer's, as text (IPv4 for an IPv4-mapped IPv6 address)
    unsigned short port = 0;
    std::chrono::microseconds smoothed{0};
    std::chrono::microseconds least{0};
};

// The round trips of the process's established TCP connections, read from its
// own sockets without privileges; none where the system gives no such figures
// to an unprivileged program for sockets it did not open itself.
std::vector<TcpRoundTrip> OwnTcpRoundTrips();
