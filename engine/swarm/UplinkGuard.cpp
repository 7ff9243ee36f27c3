#include "UplinkGuard.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/peer_class_type_filter.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_stats.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStatsInterval = std::chrono::seconds(1);
// Fewer samples in a second than this say nothing: uTP carries little.
constexpr std::int64_t kFewestSamples = 50;
// Shares of samples above the target that hold, and that ease.
constexpr double kQueueing = 0.5;
constexpr double kShortQueue = 0.25;
// A hold starts a little below the rate uploads run at, and never falls below
// what keeps peers that trade piece for piece trading with us.
constexpr double kHoldBelow = 0.85;
constexpr int kLeast = 20'000;
// Eased by a twentieth a second; lifted once uploads stay well below it.
constexpr double kEase = 1.05;
constexpr double kUnused = 1.5;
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

// What the torrent sends to its TCP peers, bytes a second.
int TcpUploadRate(const lt::torrent_handle& handle)
{
    std::vector<lt::peer_info> peers;
    handle.get_peer_info(peers);
    int rate = 0;
    for (const lt::peer_info& peer : peers)
        if (!(peer.flags & lt::peer_info::utp_socket))
            rate += peer.up_speed;
    return rate;
}

} // namespace

int NextUplinkHold(std::int64_t above, std::int64_t samples, int tcpRate, int limit)
{
    // Without TCP uploads there is nothing to hold, and pacing would only
    // slow the uTP peers, which give way by themselves.
    if (tcpRate == 0)
        return 0;
    const bool queueing = samples >= kFewestSamples && above > kQueueing * static_cast<double>(samples);
    const bool shortQueue = samples < kFewestSamples || above < kShortQueue * static_cast<double>(samples);
    if (queueing) {
        const int running = limit == 0 ? tcpRate : std::min(tcpRate, limit);
        return std::max(kLeast, static_cast<int>(kHoldBelow * running));
    }
    if (limit != 0 && shortQueue)
        return tcpRate * kUnused < limit ? 0 : static_cast<int>(limit * kEase);
    return limit;
}

void UplinkGuard::StartRun(lt::session& session)
{
    m_nextStats = Clock::now() + kStatsInterval;
    m_samplesAbove = -1;
    m_limit = 0;
    m_userLimited = false;
    m_paced = false;
    // Pacing ends by going back to what the session was configured with.
    const lt::settings_pack configured = session.get_settings();
    m_unpacedTickMs = configured.get_int(lt::settings_pack::tick_interval);
    m_unpacedSendBufferShare = configured.get_int(lt::settings_pack::send_buffer_watermark_factor);
    m_class = session.create_peer_class("uplink guard");
    m_classMade = true;
    lt::ip_filter filter = session.get_peer_class_filter();
    const auto [v4, v6] = filter.export_filter();
    const std::uint32_t guarded = 1U << static_cast<std::uint32_t>(m_class);
    AddToGlobalRanges(filter, v4, guarded);
    AddToGlobalRanges(filter, v6, guarded);
    session.set_peer_class_filter(filter);
    // uTP gives way by itself.
    lt::peer_class_type_filter types = session.get_peer_class_type_filter();
    types.disallow(lt::peer_class_type_filter::utp_socket, m_class);
    types.disallow(lt::peer_class_type_filter::ssl_utp_socket, m_class);
    session.set_peer_class_type_filter(types);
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
    if (first)
        return;

    const int next = NextUplinkHold(newAbove, samples, TcpUploadRate(handle), m_limit);
    if (next != m_limit)
        Hold(session, next);
}

void UplinkGuard::Hold(lt::session& session, int limit)
{
    if (limit == 0 || m_limit == 0)
        m_host.AppendEngineLogA(limit == 0 ? "the line's queue is short: uploads go as fast as peers take them"
                                           : "the line is queueing: uploads held to "
                                                 + std::to_string(limit / 1000) + " kB/s");
    m_limit = limit;
    lt::peer_class_info info = session.get_peer_class(m_class);
    info.upload_limit = limit;
    session.set_peer_class(m_class, info);
    Pace(session);
}

void UplinkGuard::Pace(lt::session& session)
{
    const bool paced = m_userLimited || m_limit != 0;
    if (paced == m_paced)
        return;
    m_paced = paced;
    lt::settings_pack pack;
    pack.set_int(lt::settings_pack::tick_interval, paced ? kPacedTickMs : m_unpacedTickMs);
    pack.set_int(lt::settings_pack::send_buffer_watermark_factor,
                 paced ? kPacedSendBufferShare : m_unpacedSendBufferShare);
    session.apply_settings(pack);
}
