#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// When the file at `path` (UTF-8) was last written, to the finest step the
// system keeps: a nanosecond on Linux, 100 on Windows (the C library's stat of
// MinGW, behind std::filesystem there, keeps whole seconds: two writes within
// one second would look alike). On std::filesystem's clock on every system.
std::filesystem::file_time_type LastWriteTime(const std::string& path, std::error_code& ec);
