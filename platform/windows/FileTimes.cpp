/*
 * Reads the last write time from the file's attributes and carries it from the 1601 epoch through
 * system time to the library's file clock.
 */
#include "FileTimes.h"

#include "WideText.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <ratio>

namespace {

// A FILETIME counts 100 ns steps from 1601-01-01; the system clock counts from 1970-01-01.
using FileTimeSteps = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// 134'774 days of 86'400 seconds, in steps of 100 ns.
constexpr FileTimeSteps kFrom1601To1970{116'444'736'000'000'000};

} // namespace

std::filesystem::file_time_type LastWriteTime(const std::string& path, std::error_code& ec)
{
    ec.clear();
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &attributes)) {
        ec = {static_cast<int>(GetLastError()), std::system_category()};
        return std::filesystem::file_time_type::min();
    }
    // The two 32-bit halves form one count. 116'444'736'010'000'000 less the offset leaves
    // 10'000'000 steps, one second after 1970 began.
    const FileTimeSteps since1601{(static_cast<std::int64_t>(attributes.ftLastWriteTime.dwHighDateTime) << 32)
                                  | attributes.ftLastWriteTime.dwLowDateTime};
    const std::chrono::sys_time<FileTimeSteps> written{since1601 - kFrom1601To1970};
    // from_sys applies the file clock's own epoch, so none is assumed here.
    return std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
        std::chrono::file_clock::from_sys(written));
}
