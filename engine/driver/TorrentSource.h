#pragma once

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <memory>
#include <span>
#include <string>

// The torrent the executable carries, and how it is added to the session.

// Connections allowed to the one torrent; half of it once the download is complete.
inline constexpr int TorrentConnectionLimit = 50;

// Parses the metainfo carried in the executable. Empty or missing bytes fail
// like unparsable ones: by throwing libtorrent's exception.
std::shared_ptr<lt::torrent_info> LoadTorrentResource(std::span<const char> bytes);

// The parameters the torrent is added with: what was kept of its resume data,
// the torrent itself and the save folder, sparse, paused and auto-managed (the
// session's queue starts it), with libtorrent's other defaults.
lt::add_torrent_params AdditionParams(lt::add_torrent_params resumed, std::shared_ptr<lt::torrent_info> torrent,
                                      const std::string& savePath);
