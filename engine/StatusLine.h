#pragma once

#include "StatusReport.h"

#include <libtorrent/torrent_status.hpp>

#include <cstdint>

// The status line for the torrent's current state: a checking text, a
// downloading text with sizes, speed and time left, a seeding text with the
// upload figures, or the completion text. `totalSize` is the payload's size,
// used only while downloading. The torrent is named by download_filename.
StatusReport ComposeStatus(const lt::torrent_status& status, std::int64_t totalSize);
