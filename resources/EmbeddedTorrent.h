#pragma once

#include <span>

// The metainfo bytes of the torrent built into the executable (empty when the
// build was given no torrent file).
std::span<const char> EmbeddedTorrentBytes();
