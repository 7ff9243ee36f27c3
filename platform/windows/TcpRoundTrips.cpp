#include "TcpRoundTrips.h"

// Windows gives a connection's round trips to an unprivileged program only
// through the socket itself (SIO_TCP_INFO), and libtorrent does not hand out
// its sockets; the system-wide figures (GetPerTcpConnectionEStats) need an
// administrator to switch their collection on. Without them the uplink guard
// reads the queue from uTP's delay samples alone.
std::vector<TcpRoundTrip> OwnTcpRoundTrips()
{
    return {};
}
