#pragma once

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <memory>
#include <span>
#include <string>
#include <vector>

// The torrent's name, set when the torrent is loaded; the status lines and the
// completion message show it.
extern std::string download_filename;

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

// The largest resume file the start reads: as much as of any state file, or
// more for a torrent of so many pieces that a resume file of this program
// (a byte a piece, and the blocks of unfinished ones) could be larger.
long long ResumeFileLimit(const lt::torrent_info& torrent);

// The resume file written on the way out: "<save path>/<name>.resume".
std::string ResumeSavePath(const std::string& savePath, const std::string& name);

// The resume files to try at start-up, newest first: "<name>.fastresume" and
// the "<name>.resume" that the way out writes, those that exist in the save
// folder; when neither does, the ".fastresume" alone. The newest wins because
// a stale one would make the next start check or fetch again what is on disk.
std::vector<std::string> ResumeLoadPaths(const std::string& savePath, const std::string& name);
