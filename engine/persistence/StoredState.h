#pragma once

#include "trust/PayloadStamp.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <optional>
#include <string>
#include <vector>

// Decoders of what earlier runs left on disk, and the resume file's encoder.
// The decoders take any bytes at all: the files may be cut short by a crash,
// damaged or someone else's.

// The session state of the session state file; empty parameters, with the
// reason in `ec`, when the buffer does not hold one.
lt::session_params DecodeSessionState(const std::vector<char>& buffer, lt::error_code& ec);

// What a restart needs of resume data and the torrent does not carry: the
// info-hashes, the pieces and the blocks of unfinished ones, the counters,
// peers and trackers. Not the v2 hash trees: the torrent holds its piece
// layers, against which libtorrent verifies every piece; the hashes below
// them (32 bytes for every 16 KiB, 40 MB for a 10 GiB installer) only tell
// which block of a failed piece was bad, and peers can send them again.
lt::add_torrent_params KeptForRestart(const lt::add_torrent_params& resume);

struct StoredResume {
    // What this program keeps of the file (KeptForRestart).
    lt::add_torrent_params params;
    // The keys of what the file set and this program does not take: file and
    // piece priorities, renamed files, web seeds of its own, flags.
    std::vector<std::string> dropped;
    // The payload the resume data was saved with; none in a file this program
    // did not write.
    std::optional<PayloadStamp> payload;
};

// The resume data of a resume file, or an error when the buffer is not resume
// data of `torrent`.
StoredResume DecodeResume(const std::vector<char>& buffer, const lt::torrent_info& torrent, lt::error_code& ec);

// The resume file's content: libtorrent's resume data with the stamp of the
// payload it describes, under a key of our own that libtorrent passes over.
// Without a stamp the file vouches for nothing, and the next start checks.
std::vector<char> EncodeResume(const lt::add_torrent_params& params, const std::optional<PayloadStamp>& payload);
