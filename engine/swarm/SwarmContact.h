#pragma once

#include "host/EngineHost.h"

#include <libtorrent/fwd.hpp>

#include <chrono>
#include <string>

// Keeping the torrent in touch with its swarm after a wake or a network change.

// The two clocks read at one moment.
struct ClockReading {
    std::chrono::steady_clock::time_point monotonic;
    std::chrono::system_clock::time_point wall;
    static ClockReading Now();
};

// How long the computer was away, as the poll loop's rest from `began` to
// `ended` (asked to last `interval`) and the pass since the last rest ended
// at `lastEnded` tell it; zero when that was no more than a busy moment.
std::chrono::seconds TimeAway(const ClockReading& lastEnded, const ClockReading& began, const ClockReading& ended,
                              std::chrono::milliseconds interval);

// Keeps the torrent in touch with its swarm when the computer or its network
// goes away and comes back, which a player's does all the time (the lid
// closed, Wi-Fi gone and back with another address, the router restarted, the
// tracker down for an hour). libtorrent left to itself waits out its
// timeouts: after a night's sleep it drops every connection at its first tick
// and calls the same peers again only a minute later; connections bound to an
// address the computer no longer has look alive for two minutes; a tracker
// that failed is asked again later and later, after an hour at the most.
// (How soon a peer is called again at other times: kReconnectSeconds.)
//
// A wake is a rest of the poll loop that ended much later than asked, on the
// monotonic clock (the process was stopped) or the wall clock (the machine
// slept, when the monotonic clock stands still), or a wall clock that ran
// ahead of the monotonic one since the last rest (the machine slept while a
// pass was at work); a network change is a listen
// socket libtorrent opens anew once the run has settled (an address came, the
// link came back). Either makes the torrent reconnect at once: its
// connections are dropped, the peers it knows may be called again at once,
// and the trackers and the DHT are asked anew.
class SwarmContact {
public:
    explicit SwarmContact(EngineHost& host) : m_host(host) {}

    void StartRun();
    // The poll loop's rest of `interval`, begun at `began`, has ended.
    void RestEnded(const ClockReading& began, std::chrono::milliseconds interval);
    // libtorrent opened a listen socket on `where`.
    void ListenSocketOpened(const std::string& where);

    // Once a pass while the torrent runs (not paused): reconnects when a wake
    // or a network change asks it, and while the download needs peers asks a
    // tracker that failed again at least once a minute.
    void Keep(lt::session& session, const lt::torrent_handle& handle, bool downloading);

private:
    void Reconnect(lt::session& session, const lt::torrent_handle& handle);
    void AskFailedTrackers(const lt::torrent_handle& handle);

    EngineHost& m_host;
    std::chrono::steady_clock::time_point m_runStarted;
    ClockReading m_lastRestEnded = ClockReading::Now(); // when the last rest ended, or the run started
    std::string m_reconnectReason; // empty when none is due
    std::chrono::steady_clock::time_point m_quickReconnectsEnd; // min_reconnect_time is short until then
    bool m_quickReconnects = false;
    std::chrono::steady_clock::time_point m_lastTrackerRetry;
};
