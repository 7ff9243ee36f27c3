#pragma once

#include "host/EngineHost.h"
#include "status/PhaseResult.h"
#include "trust/PayloadTrust.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <cstdint>
#include <span>
#include <string>

// The start-up phase that adds the embedded torrent to the session.

// The torrent as the start-up added it.
struct AddedTorrent {
    lt::torrent_handle handle;
    std::int64_t totalSize = 0;
};

// Adds the embedded torrent (`torrentBytes`) to `session`, saving into
// `save_path_str`: it loads the metainfo, lets `trust` refuse a folder whose
// paths lead elsewhere and cut back files that grew past the torrent's, takes
// the resume file that is this torrent's (ResumeChoice.h), makes sure the
// volume has room for what is still to be written, and adds the torrent,
// paused and auto-managed, with what `trust` takes of the resume file and the
// per-torrent limits. When the torrent cannot be added, the refusal says why.
PhaseResult<AddedTorrent> AddEmbeddedTorrent(EngineHost& host, lt::session& session, const std::string& save_path_str,
                                             std::span<const char> torrentBytes, PayloadTrust& trust);
