/*
 * Leaves the query to std::filesystem, which reports failure in `ec` and returns
 * file_time_type::min().
 */
#include "FileTimes.h"

#include "Utf8Path.h"

std::filesystem::file_time_type LastWriteTime(const std::string& path, std::error_code& ec)
{
    return std::filesystem::last_write_time(PathFromUtf8(path), ec);
}
