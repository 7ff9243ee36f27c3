#pragma once

#include "PhaseResult.h"
#include "host/EngineHost.h"
#include "persistence/ResumeSaver.h"
#include "trust/PieceVerifier.h"
#include "trust/UncheckedClaims.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The start-up phase that adds the embedded torrent to the session.

// The torrent as the start-up added it.
struct AddedTorrent {
    lt::torrent_handle handle;
    std::int64_t totalSize = 0;
    // Checks the pieces the resume file claims without vouching for them;
    // none when it vouched for the payload.
    std::unique_ptr<PieceVerifier> claimsCheck;
    // Those of them not yet checked, which no peer gets.
    std::shared_ptr<UncheckedClaims> uncheckedClaims;
};

// The start-up's phase that adds the embedded torrent (`torrentBytes`) to
// `session`, saving into `save_path_str`: it loads the metainfo, cuts back
// files that grew past the torrent's, takes the resume file that is this
// torrent's (ResumeChoice.h), makes sure the volume has room for what
// is still to be written, and adds the torrent, paused and auto-managed, with
// the per-torrent limits; `resume` learns what the resume file vouches for.
// When the torrent cannot be added, the refusal says why.
PhaseResult<AddedTorrent> AddEmbeddedTorrent(EngineHost& host, lt::session& session, const std::string& save_path_str,
                                             std::span<const char> torrentBytes, ResumeSaver& resume);
