/*
 * Turns libtorrent alerts into log text by trying alert_cast against one alert type after another,
 * with an empty string when none matches. The line builders do not depend on one another;
 * AlertLogLine takes its state names from TorrentStateName. Only TroubleLine carries state from
 * call to call, in a string its caller owns.
 */
#include "AlertLog.h"

#include "LibtorrentErrorText.h"

#include <libtorrent/alert_types.hpp>

#include <array>

std::string TorrentStateName(int state)
{
    // The state number is the index, so the names must keep the order of libtorrent's values: 3
    // gives "downloading", while -1 and 8 fall outside the table.
    static constexpr std::array<const char*, 8> kNames = {
        "queued_for_checking", "checking_files", "downloading_metadata", "downloading",
        "finished",            "seeding",        "allocating",           "checking_resume_data",
    };
    if (state < 0 || state >= static_cast<int>(kNames.size()))
        return {};
    return kNames[static_cast<std::size_t>(state)];
}

std::string AlertLogLine(const lt::alert* alert)
{
    if (lt::alert_cast<lt::torrent_finished_alert>(alert))
        return " <torrent_finished_alert>";
    if (lt::alert_cast<lt::save_resume_data_alert>(alert))
        return " <save_resume_data_alert>";
    if (lt::alert_cast<lt::save_resume_data_failed_alert>(alert))
        return " <save_resume_data_failed_alert>";
    if (const auto* changed = lt::alert_cast<lt::state_changed_alert>(alert))
        return " <state_changed_alert> , now state:" + TorrentStateName(changed->state)
            + " , prev state:" + TorrentStateName(changed->prev_state);
    return {};
}

std::string TroubleLine(const lt::alert* alert, std::string& lastFileError)
{
    if (const auto* failed = lt::alert_cast<lt::file_error_alert>(alert)) {
        // Only the last text is compared, not the file name: the same error on a second file stays
        // silent, while errors A, B, A give three lines.
        if (ErrorText(failed->error) == lastFileError)
            return {};
        lastFileError = ErrorText(failed->error);
        return "file error: " + std::string(failed->filename()) + " (" + lt::operation_name(failed->op)
            + "): " + lastFileError;
    }
    if (lt::alert_cast<lt::hash_failed_alert>(alert))
        return "corrupt data: " + alert->message();
    if (lt::alert_cast<lt::peer_ban_alert>(alert))
        return "peer dropped: " + alert->message();
    return {};
}

std::string ReachabilityLine(const lt::alert* alert)
{
    // Whatever is not UPnP reads as NAT-PMP, in the success line and the failure line alike.
    const auto transport = [](lt::portmap_transport t) { return t == lt::portmap_transport::upnp ? "UPnP" : "NAT-PMP"; };
    if (const auto* mapped = lt::alert_cast<lt::portmap_alert>(alert))
        return std::string("the router maps its port ") + std::to_string(mapped->external_port) + " ("
            + (mapped->map_protocol == lt::portmap_protocol::tcp ? "TCP" : "UDP") + ") to us ("
            + transport(mapped->map_transport) + "): other players can reach us";
    if (const auto* refused = lt::alert_cast<lt::portmap_error_alert>(alert))
        return std::string("no port mapping by ") + transport(refused->map_transport) + ": " + ErrorText(refused->error);
    return {};
}
