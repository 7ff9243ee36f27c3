#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The bytes this user may still write on the volume that holds `folder`, or
// the nearest of its parents that exists (a save folder not yet made);
// nothing when the system cannot tell.
std::optional<std::int64_t> FreeBytes(const std::string& folder);

// The bytes the file at `path` takes on its volume: less than its size when
// it is sparse (libtorrent's files are, until every piece is written), 0 when
// it does not exist.
std::int64_t AllocatedBytes(const std::string& path);
