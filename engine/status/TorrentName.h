#pragma once

#include <string>

// The torrent's name, set when the torrent is loaded; the status lines and the
// completion message show it.
extern std::string download_filename;
