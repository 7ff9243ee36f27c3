#include "SwarmContact.h"

#include "SessionConfiguration.h"

#include <libtorrent/announce_entry.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <algorithm>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A rest that ended this much later than asked, or a monotonic clock that
// fell this far behind the wall clock, was no busy moment of the machine:
// the computer slept or the process was stopped. Connections
// survive shorter gaps (peers wait two minutes on a silent one).
constexpr auto kWakeGap = std::chrono::seconds(30);
// The listen sockets a start opens come in its first seconds.
constexpr auto kSettling = std::chrono::seconds(10);
// After a reconnect, for this long, a peer that dropped may be called again
// after a second.
constexpr auto kQuickReconnectsFor = std::chrono::seconds(30);
constexpr int kQuickReconnectTime = 1;
// While the download needs peers, a tracker that failed is asked again at
// least this often, however often it failed before.
constexpr auto kTrackerRetry = std::chrono::seconds(55);

void SetReconnectTime(lt::session& session, int seconds)
{
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::min_reconnect_time, seconds);
    session.apply_settings(pack);
}

// A tracker that failed and has answered none of our announces since: no
// announce to it succeeded or is under way. Each listen socket announces on
// its own, and some never do (an IPv6 socket with no route to the tracker,
// the v2 slot of a v1 torrent): those say nothing either way.
bool Failing(const lt::announce_entry& tracker)
{
    bool failed = false;
    for (const lt::announce_endpoint& endpoint : tracker.endpoints)
        for (const lt::announce_infohash& hash : endpoint.info_hashes) {
            if (hash.updating || (hash.start_sent && hash.fails == 0))
                return false;
            failed = failed || hash.fails > 0;
        }
    return failed;
}

} // namespace

void SwarmContact::StartRun()
{
    m_lastRestEnded = ClockReading::Now();
    m_runStarted = m_lastRestEnded.monotonic;
    m_lastTrackerRetry = m_runStarted;
    m_reconnectReason.clear();
    m_quickReconnects = false;
}

ClockReading ClockReading::Now()
{
    return {Clock::now(), std::chrono::system_clock::now()};
}

std::chrono::seconds TimeAway(const ClockReading& lastEnded, const ClockReading& began, const ClockReading& ended,
                              std::chrono::milliseconds interval)
{
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const auto rest = std::max(duration_cast<seconds>(ended.monotonic - began.monotonic),
                               duration_cast<seconds>(ended.wall - began.wall));
    // A pass may rightly take long (a question open for a minute), but both
    // clocks run through it; the monotonic clock stands still only while the
    // machine sleeps. A wall clock set back makes this negative.
    const auto standingStill = duration_cast<seconds>((ended.wall - lastEnded.wall)
                                                      - (ended.monotonic - lastEnded.monotonic));
    if (rest - interval >= kWakeGap)
        return std::max(rest, standingStill);
    if (standingStill >= kWakeGap)
        return standingStill;
    return seconds(0);
}

void SwarmContact::RestEnded(const ClockReading& began, std::chrono::milliseconds interval)
{
    const ClockReading ended = ClockReading::Now();
    const std::chrono::seconds away = TimeAway(m_lastRestEnded, began, ended, interval);
    m_lastRestEnded = ended;
    if (away.count() > 0)
        m_reconnectReason = "the computer was away for " + std::to_string(away.count()) + " s";
}

void SwarmContact::ListenSocketOpened(const std::string& where)
{
    if (Clock::now() - m_runStarted >= kSettling)
        m_reconnectReason = "the network changed (listening on " + where + ")";
}

void SwarmContact::Keep(lt::session& session, const lt::torrent_handle& handle, bool downloading)
{
    const auto now = Clock::now();
    if (!m_reconnectReason.empty())
        Reconnect(session, handle);
    if (m_quickReconnects && now >= m_quickReconnectsEnd) {
        SetReconnectTime(session, kReconnectSeconds);
        m_quickReconnects = false;
    }
    if (downloading && now - m_lastTrackerRetry >= kTrackerRetry) {
        m_lastTrackerRetry = now;
        AskFailedTrackers(handle);
    }
}

// Pausing the session drops every connection, and keeps the peers it knows;
// resuming calls them again and announces to the trackers.
void SwarmContact::Reconnect(lt::session& session, const lt::torrent_handle& handle)
{
    m_host.AppendEngineLogA(m_reconnectReason + ": reconnecting to the swarm");
    m_reconnectReason.clear();
    SetReconnectTime(session, kQuickReconnectTime);
    m_quickReconnects = true;
    m_quickReconnectsEnd = Clock::now() + kQuickReconnectsFor;
    session.pause();
    session.resume();
    handle.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
    handle.force_dht_announce();
    m_lastTrackerRetry = Clock::now();
}

void SwarmContact::AskFailedTrackers(const lt::torrent_handle& handle)
{
    const std::vector<lt::announce_entry> trackers = handle.trackers();
    for (std::size_t index = 0; index < trackers.size(); ++index)
        if (Failing(trackers[index]))
            handle.force_reannounce(0, static_cast<int>(index), lt::torrent_handle::ignore_min_interval);
}
