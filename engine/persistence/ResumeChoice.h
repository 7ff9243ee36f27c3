#pragma once

#include "StoredState.h"
#include "host/EngineHost.h"

#include <libtorrent/torrent_info.hpp>

#include <string>

// Of the resume files in the save folder ("<name>.fastresume", and the
// "<name>.resume" the way out writes), the one the start takes: each is read
// and decoded (the engine log names the path, and the reason of any that
// cannot be used), and of those that are this torrent's the start takes the
// one that vouches for the payload as it is now (`now`), else the one that
// claims more pieces, else the newer. Their dates alone would let a stale
// file dated in the future (a clock once set wrong) win at every start, and
// the pieces since then be fetched again each time.
StoredResume ChooseResumeFile(EngineHost& host, const std::string& save_path_str, const lt::torrent_info& torrent,
                              const PayloadStamp& now);
