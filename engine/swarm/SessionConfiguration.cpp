#include "SessionConfiguration.h"

#include "DiskAccess.h"
#include "persistence/StoredState.h"
#include "trust/CheckingDiskIO.h"

#include <WholeFile.h>

#include <libtorrent/alert.hpp>
#include <libtorrent/fingerprint.hpp>
#include <libtorrent/peer_class.hpp>
#include <libtorrent/session.hpp>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using sp = lt::settings_pack;

// Restored values that the system's settings leave alone: what lived outside
// the per-session settings of the original design (limits, proxy, encryption,
// the DHT's own settings).
constexpr int kRestoredSettings[] = {
    sp::upload_rate_limit, sp::download_rate_limit, sp::connections_limit, sp::unchoke_slots_limit,
    sp::proxy_type, sp::proxy_hostname, sp::proxy_port, sp::proxy_username, sp::proxy_password,
    sp::proxy_hostnames, sp::proxy_peer_connections, sp::proxy_tracker_connections,
    sp::out_enc_policy, sp::in_enc_policy, sp::allowed_enc_level, sp::prefer_rc4,
    sp::dht_max_peers_reply, sp::dht_search_branching, sp::dht_max_fail_count, sp::dht_max_torrents,
    sp::dht_max_dht_items, sp::dht_max_peers, sp::dht_max_torrent_search_reply,
    sp::dht_restrict_routing_ips, sp::dht_restrict_search_ips, sp::dht_extended_routing_table,
    sp::dht_aggressive_lookups, sp::dht_privacy_lookups, sp::dht_enforce_node_id,
    sp::dht_ignore_dark_internet, sp::dht_block_timeout, sp::dht_block_ratelimit, sp::dht_read_only,
    sp::dht_item_lifetime, sp::dht_upload_rate_limit, sp::dht_prefer_verified_node_ids,
};

void CopySetting(sp& to, const sp& from, int name)
{
    if (!from.has_val(name))
        return;
    switch (name & sp::type_mask) {
    case sp::string_type_base: to.set_str(name, from.get_str(name)); break;
    case sp::int_type_base: to.set_int(name, from.get_int(name)); break;
    case sp::bool_type_base: to.set_bool(name, from.get_bool(name)); break;
    }
}

lt::session_params RestoreSessionState(const std::string& sessionStatePath, std::error_code& readError)
{
    std::vector<char> buffer;
    if (load_file(sessionStatePath, buffer, readError) != 0)
        return {};
    lt::error_code decodeError;
    lt::session_params state = DecodeSessionState(buffer, decodeError);
    readError = decodeError;
    return state;
}

// The settings a benchmark build tries (PACKFETCH_TRIAL_SETTINGS), on top of
// everything else; a name libtorrent does not know ends the start.
void ApplyTrialSettings(sp& settings)
{
    for (std::string_view rest = PACKFETCH_TRIAL_SETTINGS; !rest.empty();) {
        const std::string_view item = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        const std::string key(item.substr(0, item.find('=')));
        const std::string value(item.substr(std::min(item.size(), key.size() + 1)));
        const int name = lt::setting_by_name(key);
        if (name < 0)
            throw std::invalid_argument("no libtorrent setting named " + key);
        switch (name & sp::type_mask) {
        case sp::string_type_base: settings.set_str(name, value); break;
        case sp::int_type_base: settings.set_int(name, std::stoi(value)); break;
        case sp::bool_type_base: settings.set_bool(name, value == "1" || value == "true"); break;
        }
    }
}

} // namespace

lt::settings_pack SystemSettings()
{
    sp pack;
    pack.set_str(sp::user_agent, kUserAgent);
    // Every web-seed request names the program, not only a connection's first.
    pack.set_bool(sp::always_send_user_agent, true);
    pack.set_int(sp::choking_algorithm, sp::rate_based_choker);
    // Hashing-for-speed, the cache algorithm and the cache size have no
    // counterpart in libtorrent 2.0, which leaves caching to the kernel's page
    // cache (how it reaches the files: DiskAccess.cpp).
    pack.set_int(sp::file_pool_size, 102400);
    pack.set_int(sp::max_queued_disk_bytes, 262144 * 100);
    pack.set_int(sp::urlseed_wait_retry, 30);
    // A web-seed request asks for 256 KiB at most rather than libtorrent's
    // 16 MiB, so a copy buys from the publisher's server less of what its
    // peers could send. In a crowd of 30 on home lines (BENCHMARKS.md) the
    // server sends 8 % less, and the crowd completes no later.
    pack.set_int(sp::urlseed_max_request_bytes, 256 * 1024);
    // A check of the payload (a changed installer, a failed claim) hashes on
    // every core, several pieces at a time: on one thread a check of a large
    // installer took half as long again (BENCHMARKS.md, "An installer of
    // today's size"). 0.15.8 had neither setting.
    pack.set_int(sp::hashing_threads, static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    pack.set_int(sp::checking_mem_usage, 2048); // 16 KiB blocks: 32 MiB, eight 4 MiB pieces
    // A tick every 100 ms rather than 500: the session's queue starts the
    // torrent on a tick, so the download begins 0.4 s sooner.
    pack.set_int(sp::tick_interval, 100);

    // Identity: "-LT0F00-" whatever libtorrent is linked.
    pack.set_str(sp::peer_fingerprint, lt::generate_fingerprint("LT", 0, 15, 0, 0));
    pack.set_int(sp::alert_mask,
                 lt::alert_category::error | lt::alert_category::peer | lt::alert_category::port_mapping
                     | lt::alert_category::storage | lt::alert_category::tracker | lt::alert_category::status
                     | lt::alert_category::ip_block | lt::alert_category::performance_warning);

    pack.set_bool(sp::enable_upnp, true);
    pack.set_bool(sp::enable_natpmp, true);
    pack.set_bool(sp::enable_dht, true);
    pack.set_bool(sp::enable_lsd, true);
    pack.set_str(sp::dht_bootstrap_nodes, "");

    // Ports 6881 to 6891 on every IPv4 and IPv6 interface: each family takes
    // the first one free. Many home connections reach peers only over IPv6.
    pack.set_str(sp::listen_interfaces, "0.0.0.0:6881,[::]:6881");
    pack.set_int(sp::max_retry_port_bind, 10);
    pack.set_int(sp::min_reconnect_time, kReconnectSeconds);

    // Peer connections over uTP as well as TCP, both ways, as libtorrent
    // does by default: uTP gives way to the household's other traffic on a
    // home line (UplinkGuard.h), and two players behind routers that map no
    // port meet over it through a peer both reach (BEP 55). uTP backs off
    // once the line's queue holds 40 ms instead of libtorrent's 100: on a home
    // router's deep buffer the house's ping then stays closer to its idle
    // figure while the upload still fills the line, and on a shallow one
    // (50 ms) uTP keeps below what the router drops; above it uTP lived on
    // losses, and a flash crowd of uTP peers used a fifth less of its uplinks.
    pack.set_int(sp::utp_target_delay, 40); // milliseconds
    // A call over uTP that nothing answers fails at its first timeout, and
    // only then is the peer called over TCP: a peer that speaks only TCP but
    // has a UDP socket is reached after half a second instead of libtorrent's
    // three. A peer further than that is reached over TCP.
    pack.set_int(sp::utp_connect_timeout, 500); // milliseconds
    // libtorrent's default for swarms of both throttles TCP peers, each way,
    // to their share of the peers: a copy that takes a TCP seeder and the
    // web seed beside a dozen uTP peers got a twelfth of its download from
    // them, and a flash crowd on home lines took up to a quarter longer. The
    // uplink's TCP peers are held by UplinkGuard instead, and only while the
    // line queues.
    pack.set_int(sp::mixed_mode_algorithm, sp::prefer_tcp);
    return pack;
}

RateLimits Applicable(RateLimits limits)
{
    // Measured on a loopback swarm of peers that unchoke those who give them
    // the most (bench/upload-floor.py, BENCHMARKS.md). The benchmark builds
    // the program without it.
    constexpr int kUploadLimitFloor = PACKFETCH_UPLOAD_LIMIT_FLOOR;
    if (limits.upload > 0 && limits.upload < kUploadLimitFloor)
        limits.upload = kUploadLimitFloor;
    return limits;
}

RateLimits RateLimitsOf(const lt::settings_pack& settings)
{
    return {settings.get_int(sp::upload_rate_limit), settings.get_int(sp::download_rate_limit)};
}

void ApplyRateLimits(lt::session& session, const RateLimits& limits)
{
    const RateLimits applied = Applicable(limits);
    sp pack;
    pack.set_int(sp::upload_rate_limit, applied.upload);
    pack.set_int(sp::download_rate_limit, applied.download);
    session.apply_settings(pack);
    // The session-wide limits are the global peer class's; the peers on
    // local networks (loopback, 10/8, 192.168/16, ...) are in a class of
    // their own.
    lt::peer_class_info local = session.get_peer_class(lt::session::local_peer_class_id);
    local.upload_limit = applied.upload;
    local.download_limit = applied.download;
    session.set_peer_class(lt::session::local_peer_class_id, local);
}

lt::session_params MakeSessionParams(const std::string& sessionStatePath, std::error_code& readError,
                                     std::shared_ptr<WrittenFiles> written)
{
    lt::session_params params = RestoreSessionState(sessionStatePath, readError);
    sp settings = SystemSettings();
    for (const int name : kRestoredSettings)
        CopySetting(settings, params.settings, name);
    ApplyTrialSettings(settings);
    params.settings = std::move(settings);
    ChooseDiskAccess(params);
    TakeOverChecks(params, std::move(written));
    return params;
}
