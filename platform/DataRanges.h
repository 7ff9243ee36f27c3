#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

// Where a file holds data. In a sparse file what was never written is a hole:
// no block of the disk holds it, and it reads as zeroes.
struct ByteRange {
    std::int64_t begin = 0;
    std::int64_t end = 0; // one past the last byte
};

// The stretches of the regular file at `path` (UTF-8; a link there is not
// followed) that hold data, in order. The whole file where the file system
// keeps no holes or cannot say where they are. Empty, with the system's reason
// in `ec`, when the file cannot be opened or is not a regular file.
std::vector<ByteRange> DataRanges(const std::string& path, std::error_code& ec);
