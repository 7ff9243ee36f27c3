#pragma once

#include <driver/TorrentSource.h>

#include <libtorrent/torrent_info.hpp>

#include <memory>
#include <span>
#include <string_view>

// A one-piece torrent for the resume decoder to compare against.
inline std::shared_ptr<lt::torrent_info> SmallTorrent()
{
    constexpr std::string_view kTorrent =
        "d4:infod6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces20:aaaaaaaaaaaaaaaaaaaaee";
    return LoadTorrentResource(std::span<const char>(kTorrent.data(), kTorrent.size()));
}
