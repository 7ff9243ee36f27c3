#pragma once

#include "LineQueue.h"
#include "LocalNetworks.h"
#include "host/EngineHost.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/peer_class.hpp>
#include <libtorrent/socket.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

// Keeps the household's internet usable while the program uploads. A home
// router queues what the computer sends beyond its uplink in a buffer that can
// hold half a second: an upload that fills it makes every other connection of
// the house wait that long (a game, a call, a web page). uTP's congestion
// control (LEDBAT) gives way once the queue grows past its target (40 ms,
// SessionConfiguration.cpp), but TCP peers fill the buffer whatever it holds,
// and uTP sockets that began while the queue was long take part of it for
// their base delay and push on.
//
// The sensor is the round trip of the program's own TCP connections across
// the line, as the system's TCP measures it (TcpRoundTrips.h): the queue
// lengthens it whoever fills the queue, TCP or uTP, and whichever came first.
// Where the system gives no such figures, uTP's delay samples are read
// instead (LineQueue.h). While the line queues, uploads to every peer outside
// the player's own networks, TCP and uTP alike, are held to less than they
// run at, the more the longer the queue; libtorrent shares a hold among the
// peers it holds by count, so TCP peers keep their share beside uTP ones. A
// moderate queue that grows, or stays while the hold binds, is held back to
// the line's rate and drained; one that uTP keeps at its own target while
// the hold does not bind leaves the hold where it is. Once the queue is short
// the hold eases, by a quarter a second up to near the most that uploads ran
// at while the line queued, then by 1 % a second, and it is lifted once
// uploads no longer reach it. Without uploads to TCP peers nothing is held:
// uTP gives way by itself. The peers on the player's own networks
// (LocalNetworks.h) are never held and never counted.
//
// While any upload limit holds (the user's, or the guard's own), uploads are
// paced: libtorrent hands out the limit's quota every 25 ms instead of every
// 500, and each peer's send buffer holds a tenth of a second's upload instead
// of half. Otherwise a peer's buffer is sent once the quota for all of it has
// come, at the line's rate, and such bursts fill the router's buffer about
// once a second.

// The hold on uploads across the line, from one second to the next.
struct UplinkHold {
    int limit = 0;     // bytes a second; 0 while nothing is held
    int startedAt = 0; // what uploads ran at when the hold began
    int queuedAt = 0;  // the most they ran at while the line queued under the hold
    std::optional<std::chrono::milliseconds> delay; // the queue that TCP saw at the last reading

    bool operator==(const UplinkHold&) const = default;
};

// The hold after `seconds` in which the uploads across the line ran at `rate`
// bytes a second, `tcpRate` of them to TCP peers, and the line's queue was
// then `queue`.
UplinkHold NextUplinkHold(const UplinkHold& hold, const LineQueue& queue, int rate, int tcpRate, double seconds);

class UplinkGuard {
public:
    explicit UplinkGuard(EngineHost& host) : m_host(host) {}

    // Puts the player's own networks in libtorrent's local peer class and
    // every peer outside them in a class of its own, whose upload limit the
    // guard alone sets.
    void StartRun(lt::session& session);
    // The computer's addresses may have changed (a listen socket opened):
    // its own networks are read again.
    void AddressesChanged(lt::session& session);
    // The user's upload limit is in force, or none is.
    void UserLimitSet(lt::session& session, bool limited);
    // Once a pass: asks the session for its counters once a second.
    void Tick(lt::session& session);
    // The session's counters have come: holds, eases or lifts.
    void OnStats(lt::session& session, const lt::torrent_handle& handle, const lt::session_stats_alert& stats);

private:
    // Puts the current networks and the guard's class in the session's peer class filter.
    void ApplyClassFilter(lt::session& session);
    void Hold(lt::session& session, int limit);
    // Paces uploads while a limit holds, and stops when none does.
    void Pace(lt::session& session);

    EngineHost& m_host;
    lt::peer_class_t m_class{0};
    bool m_classMade = false;
    LocalNetworks m_networks{{}};
    lt::ip_filter m_unguardedFilter; // the session's own peer class filter
    std::chrono::milliseconds m_utpTarget{0};
    std::chrono::steady_clock::time_point m_nextStats;
    std::chrono::steady_clock::time_point m_lastStats; // when the last counters came
    std::map<lt::tcp::endpoint, std::int64_t> m_uploaded; // what each peer across the line had been sent then
    std::int64_t m_samplesAbove = -1; // at the last counters; -1 before the first
    std::int64_t m_samplesBelow = 0;
    UplinkHold m_hold;
    bool m_userLimited = false;
    bool m_paced = false;
    int m_unpacedTickMs = 0; // the session's own, restored when pacing ends
    int m_unpacedSendBufferShare = 0;
};
