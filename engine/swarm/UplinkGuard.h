#pragma once

#include "host/EngineHost.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/peer_class.hpp>

#include <chrono>
#include <cstdint>

// Keeps the household's internet usable while the program uploads. A home
// router queues what the computer sends beyond its uplink in a buffer that can
// hold half a second: an upload that fills it makes every other connection of
// the house wait that long (a game, a call, a web page). uTP's congestion
// control (LEDBAT) gives way once the queue grows past its target (40 ms,
// SessionConfiguration.cpp), but TCP peers fill the buffer whatever it holds,
// and uTP sockets that began while the queue was long take part of it for
// their base delay and push on.
//
// uTP's own delay samples are the sensor: while most of them say the queue is
// above the target, uploads to TCP peers outside the local networks are held
// to a little less than they run at; once the queue is short again the hold
// is eased a little every second, and lifted once uploads no longer reach
// it. Without uTP peers there are no samples, and without uploads to TCP
// peers nothing to hold: nothing is held, and nothing paced.
//
// While any upload limit holds (the user's, or the guard's own), uploads are
// paced: libtorrent hands out the limit's quota every 25 ms instead of every
// 500, and each peer's send buffer holds a tenth of a second's upload instead
// of half. Otherwise a peer's buffer is sent once the quota for all of it has
// come, at the line's rate, and such bursts fill the router's buffer about
// once a second.
// The hold on TCP peers' uploads after a second in which uTP took `samples`
// delay samples, `above` of them above its target, while the TCP peers were
// sent `tcpRate` bytes a second under the hold `limit`; 0 for none.
int NextUplinkHold(std::int64_t above, std::int64_t samples, int tcpRate, int limit);

class UplinkGuard {
public:
    explicit UplinkGuard(EngineHost& host) : m_host(host) {}

    // Puts the TCP peers outside the local networks in a class of their own,
    // whose upload limit the guard alone sets.
    void StartRun(lt::session& session);
    // The user's upload limit is in force, or none is.
    void UserLimitSet(lt::session& session, bool limited);
    // Once a pass: asks the session for its counters once a second.
    void Tick(lt::session& session);
    // The session's counters have come: holds, eases or lifts.
    void OnStats(lt::session& session, const lt::torrent_handle& handle, const lt::session_stats_alert& stats);

private:
    void Hold(lt::session& session, int limit);
    // Paces uploads while a limit holds, and stops when none does.
    void Pace(lt::session& session);

    EngineHost& m_host;
    lt::peer_class_t m_class{0};
    bool m_classMade = false;
    std::chrono::steady_clock::time_point m_nextStats;
    std::int64_t m_samplesAbove = -1; // at the last counters; -1 before the first
    std::int64_t m_samplesBelow = 0;
    int m_limit = 0; // bytes a second; 0 while nothing is held
    bool m_userLimited = false;
    bool m_paced = false;
    int m_unpacedTickMs = 0; // the session's own, restored when pacing ends
    int m_unpacedSendBufferShare = 0;
};
