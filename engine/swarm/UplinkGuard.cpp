#include "UplinkGuard.h"

#include <NetworkInterfaces.h>
#include <TcpRoundTrips.h>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/peer_class_type_filter.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_stats.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStatsInterval = std::chrono::seconds(1);
// A hold never falls below what keeps peers that trade piece for piece
// trading with us, nor below half of what uploads ran at when it began: a
// queue that a deeper hold still does not shorten is not the uplink's (the
// household's own uploads, or the way down).
constexpr int kLeast = 20'000;
constexpr double kDeepest = 0.5;
// A long queue cuts what uploads run at by its length against a second (a
// queue of 300 ms by 30 %), at least by 5 % and at most by half.
constexpr double kLeastCut = 0.95;
constexpr double kDeepestCut = 0.5;
// A short queue eases the hold by a quarter a second up to 95 % of the most
// that uploads ran at while the line queued, and by 2 % a second beyond it;
// the hold is lifted once uploads stay well below it.
constexpr double kNearLine = 0.95;
constexpr double kEaseFar = 1.25;
constexpr double kEaseNear = 1.01;
constexpr double kUnused = 1.5;
// A moderate queue is drained over this many seconds while the hold binds,
// that is, while uploads run at nine tenths of it or more.
constexpr double kDrainSeconds = 2.0;
constexpr double kBinding = 0.9;
// A TCP connection that is sent less than this a second has too few fresh
// round trips to tell the queue by.
constexpr int kSending = 8'000;
// Paced uploads: the quota's interval, and a peer's send buffer as a share
// (percent) of what it was sent in the last second.
constexpr int kPacedTickMs = 25;
constexpr int kPacedSendBufferShare = 10;

// Every range of the peer class filter in the global class (the internet)
// gets `extra` too.
template <typename Address>
void AddToGlobalRanges(lt::ip_filter& filter, const std::vector<lt::ip_range<Address>>& ranges, std::uint32_t extra)
{
    const std::uint32_t global = 1U << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
    for (const auto& range : ranges)
        if (range.flags & global)
            filter.add_rule(range.first, range.last, range.flags | extra);
}

double Seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

int Share(double share, int rate)
{
    return static_cast<int>(std::lround(share * rate));
}

// What the torrent sent across the line in the last `seconds`, bytes a
// second, and the TCP connections that carried enough of it to tell the queue
// by. `uploaded` holds what each peer had been sent at the last reading, and
// gets what it has been sent now. (libtorrent's own rates are averages over
// five seconds, which lag a queue that fills within one.)
struct Uploads {
    int rate = 0;
    int tcpRate = 0;
    std::set<std::pair<std::string, unsigned short>> tcpSenders;
};

Uploads UploadsAcross(const lt::torrent_handle& handle, const LocalNetworks& networks, double seconds,
                      std::map<lt::tcp::endpoint, std::int64_t>& uploaded)
{
    std::vector<lt::peer_info> peers;
    handle.get_peer_info(peers);
    std::map<lt::tcp::endpoint, std::int64_t> now;
    std::int64_t sent = 0;
    std::int64_t tcpSent = 0;
    Uploads uploads;
    for (const lt::peer_info& peer : peers) {
        if (networks.Holds(peer.ip.address()))
            continue;
        now[peer.ip] = peer.total_upload;
        const auto before = uploaded.find(peer.ip);
        const std::int64_t delta = peer.total_upload - (before == uploaded.end() ? 0 : before->second);
        sent += delta;
        if (peer.flags & lt::peer_info::utp_socket)
            continue;
        tcpSent += delta;
        if (static_cast<double>(delta) >= kSending * seconds)
            uploads.tcpSenders.emplace(peer.ip.address().to_string(), peer.ip.port());
    }
    uploaded = std::move(now);
    uploads.rate = static_cast<int>(static_cast<double>(sent) / seconds);
    uploads.tcpRate = static_cast<int>(static_cast<double>(tcpSent) / seconds);
    return uploads;
}

// The queue each of `senders` sees: its round trip above the least it has seen.
std::vector<std::chrono::microseconds> QueuesSeenBy(const std::set<std::pair<std::string, unsigned short>>& senders)
{
    std::vector<std::chrono::microseconds> queues;
    for (const TcpRoundTrip& trip : OwnTcpRoundTrips())
        if (senders.count({trip.address, trip.port}) != 0)
            queues.push_back(std::max(trip.smoothed - trip.least, std::chrono::microseconds(0)));
    return queues;
}

} // namespace

UplinkHold NextUplinkHold(const UplinkHold& hold, const LineQueue& queue, int rate, int tcpRate, double seconds)
{
    // Without TCP uploads there is nothing to hold, and pacing would only
    // slow the uTP peers, which give way by themselves.
    if (tcpRate == 0)
        return {.delay = queue.delay};
    UplinkHold next = hold;
    next.delay = queue.delay;
    const int running = hold.limit == 0 ? rate : std::min(rate, hold.limit);
    switch (queue.length) {
    case QueueLength::Long: {
        next.startedAt = hold.limit == 0 ? rate : hold.startedAt;
        // What uploads ran at while the line queued: the line's rate, or more
        // in the second a connection's buffers first filled (an ease up to it
        // then meets a queue that grows, and is held back to the line's rate).
        next.queuedAt = std::max(hold.limit == 0 ? 0 : hold.queuedAt, running);
        const double cut = queue.delay ? std::clamp(1.0 - Seconds(*queue.delay), kDeepestCut, kLeastCut) : kLeastCut;
        next.limit = std::max({kLeast, Share(kDeepest, next.startedAt), Share(cut, running)});
        return next;
    }
    case QueueLength::Moderate: {
        // A queue that grows by some milliseconds a second says that uploads
        // run that many thousandths beyond the line's rate, and they are held
        // to it; one that stays is drained towards short within a few
        // seconds, unless uTP alone keeps it there (the hold does not hold
        // back uploads then). A queue that uTP keeps at its own target thus
        // walks nothing down: once uploads are held below the line's rate uTP
        // takes its share of the hold and the queue is short again.
        if (hold.limit == 0 || !queue.delay || running < kBinding * hold.limit)
            return next;
        const double growth = hold.delay ? Seconds(*queue.delay - *hold.delay) / seconds : 0.0;
        const double drain = Seconds(*queue.delay - queue.notShort) / kDrainSeconds;
        next.limit = std::max({kLeast, Share(kDeepest, hold.startedAt),
                               Share(std::clamp(1.0 - growth - drain, kDeepestCut, 1.0), running)});
        return next;
    }
    case QueueLength::Short:
    case QueueLength::Unknown:
        break;
    }
    if (hold.limit == 0)
        return next;
    if (rate * kUnused < hold.limit)
        return {.delay = queue.delay};
    const int nearLine = Share(kNearLine, hold.queuedAt);
    next.limit = hold.limit < nearLine ? std::min(Share(std::pow(kEaseFar, seconds), hold.limit), nearLine)
                                       : Share(std::pow(kEaseNear, seconds), hold.limit);
    return next;
}

void UplinkGuard::StartRun(lt::session& session)
{
    m_nextStats = Clock::now() + kStatsInterval;
    m_samplesAbove = -1;
    m_uploaded.clear();
    m_hold = {};
    m_userLimited = false;
    m_paced = false;
    // Pacing ends by going back to what the session was configured with.
    const lt::settings_pack configured = session.get_settings();
    m_unpacedTickMs = configured.get_int(lt::settings_pack::tick_interval);
    m_unpacedSendBufferShare = configured.get_int(lt::settings_pack::send_buffer_watermark_factor);
    m_utpTarget = std::chrono::milliseconds(configured.get_int(lt::settings_pack::utp_target_delay));
    m_class = session.create_peer_class("uplink guard");
    m_classMade = true;
    m_unguardedFilter = session.get_peer_class_filter();
    m_networks = LocalNetworks(InterfaceAddresses());
    ApplyClassFilter(session);
}

void UplinkGuard::AddressesChanged(lt::session& session)
{
    LocalNetworks networks(InterfaceAddresses());
    if (!m_classMade || networks == m_networks)
        return;
    m_networks = std::move(networks);
    ApplyClassFilter(session);
}

void UplinkGuard::ApplyClassFilter(lt::session& session)
{
    lt::ip_filter filter = m_unguardedFilter;
    m_networks.MarkLocal(filter);
    const auto [v4, v6] = filter.export_filter();
    const std::uint32_t guarded = 1U << static_cast<std::uint32_t>(m_class);
    AddToGlobalRanges(filter, v4, guarded);
    AddToGlobalRanges(filter, v6, guarded);
    session.set_peer_class_filter(filter);
}

void UplinkGuard::UserLimitSet(lt::session& session, bool limited)
{
    m_userLimited = limited;
    Pace(session);
}

void UplinkGuard::Tick(lt::session& session)
{
    if (!m_classMade || Clock::now() < m_nextStats)
        return;
    m_nextStats = Clock::now() + kStatsInterval;
    session.post_session_stats();
}

void UplinkGuard::OnStats(lt::session& session, const lt::torrent_handle& handle, const lt::session_stats_alert& stats)
{
    static const int above = lt::find_metric_idx("utp.utp_samples_above_target");
    static const int below = lt::find_metric_idx("utp.utp_samples_below_target");
    const auto counters = stats.counters();
    const std::int64_t nowAbove = counters[above];
    const std::int64_t nowBelow = counters[below];
    const bool first = m_samplesAbove < 0;
    const std::int64_t newAbove = nowAbove - m_samplesAbove;
    const std::int64_t samples = newAbove + nowBelow - m_samplesBelow;
    m_samplesAbove = nowAbove;
    m_samplesBelow = nowBelow;
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastStats).count();
    m_lastStats = now;
    if (first) {
        UploadsAcross(handle, m_networks, 1.0, m_uploaded);
        return;
    }

    const Uploads uploads = UploadsAcross(handle, m_networks, std::max(seconds, 0.001), m_uploaded);
    LineQueue queue;
    if (!uploads.tcpSenders.empty())
        queue = QueueFromRoundTrips(QueuesSeenBy(uploads.tcpSenders), m_utpTarget);
    if (queue.length == QueueLength::Unknown)
        queue = QueueFromUtpSamples(newAbove, samples);
    const UplinkHold next = NextUplinkHold(m_hold, queue, uploads.rate, uploads.tcpRate, seconds);
    if (next.limit != m_hold.limit)
        Hold(session, next.limit);
    m_hold = next;
}

void UplinkGuard::Hold(lt::session& session, int limit)
{
    if (limit == 0 || m_hold.limit == 0)
        m_host.AppendEngineLogA(limit == 0 ? "the line's queue is short: uploads go as fast as peers take them"
                                           : "the line is queueing: uploads held to "
                                                 + std::to_string(limit / 1000) + " kB/s");
    lt::peer_class_info info = session.get_peer_class(m_class);
    info.upload_limit = limit;
    session.set_peer_class(m_class, info);
    m_hold.limit = limit;
    Pace(session);
}

void UplinkGuard::Pace(lt::session& session)
{
    const bool paced = m_userLimited || m_hold.limit != 0;
    if (paced == m_paced)
        return;
    m_paced = paced;
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::tick_interval, paced ? kPacedTickMs : m_unpacedTickMs);
    pack.set_int(lt::settings_pack::send_buffer_watermark_factor,
                 paced ? kPacedSendBufferShare : m_unpacedSendBufferShare);
    session.apply_settings(pack);
}
