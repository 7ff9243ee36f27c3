/*
 * Spans the bytes between two external symbols; equal addresses give an empty span.
 */
#include "EmbeddedTorrent.h"

extern "C" const char packfetch_torrent_begin[];
extern "C" const char packfetch_torrent_end[];

std::span<const char> EmbeddedTorrentBytes()
{
    return {packfetch_torrent_begin, packfetch_torrent_end};
}
