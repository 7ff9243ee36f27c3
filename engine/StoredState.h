#pragma once

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <vector>

// Decoders of what earlier runs left on disk. Both take any bytes at all:
// the files may be cut short by a crash, damaged or someone else's.

// The session state of the session state file; empty parameters when the
// buffer does not hold one.
lt::session_params DecodeSessionState(const std::vector<char>& buffer);

// The add parameters of a resume file, or an error when the buffer is not
// resume data of `torrent`.
lt::add_torrent_params DecodeResume(const std::vector<char>& buffer, const lt::torrent_info& torrent,
                                    lt::error_code& ec);
