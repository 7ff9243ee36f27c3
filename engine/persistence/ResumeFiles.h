#pragma once

#include <libtorrent/torrent_info.hpp>

#include <string>
#include <vector>

// Where the resume files live and how large one may be.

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
