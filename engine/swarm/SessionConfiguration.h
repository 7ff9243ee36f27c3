#pragma once

#include "RateLimits.h"
#include "trust/WrittenFiles.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>

#include <memory>
#include <string>
#include <system_error>

// The session's settings: the program's identity, services, ports and
// limits, and the session state a start restores.

inline constexpr const char* kUserAgent = "Vellmark Downloader v1.0 (0.15.8.0)";

// How soon a peer that dropped the connection (or was dropped) may be called
// again: libtorrent's minute left a download idle after two peers called each
// other at once, or after a connection that timed out.
inline constexpr int kReconnectSeconds = 10;

// The session's identity, services, listen range and settings, on top of
// libtorrent's defaults.
lt::settings_pack SystemSettings();

// Everything the session is built from: the state an earlier run left in
// `sessionStatePath` (if it can be read and decoded; why not goes to `readError`) with the
// system's settings on top. Of the restored settings only the session-wide
// limits, the proxy, the encryption policy and the DHT's own settings survive;
// the DHT state and the IP filter are kept as they were. The session's disk
// access tells `written` of libtorrent's writes to the payload.
lt::session_params MakeSessionParams(const std::string& sessionStatePath, std::error_code& readError,
                                     std::shared_ptr<WrittenFiles> written);

// `limits` as the session applies them: an upload limit never below a floor,
// under which the peers that trade pieces for pieces starve the download.
RateLimits Applicable(RateLimits limits);

// The limits `settings` hold.
RateLimits RateLimitsOf(const lt::settings_pack& settings);

// Puts `limits` in force in `session`: for the peers on the internet, and on
// their own for those on the player's own network, which libtorrent would
// leave unlimited.
void ApplyRateLimits(lt::session& session, const RateLimits& limits);
