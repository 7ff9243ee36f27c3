#include "DiskSpace.h"

#include "DiskSpaceParts.h"
#include "WideText.h"

#include <windows.h>

std::optional<std::int64_t> FreeBytes(const std::string& folder)
{
    ULARGE_INTEGER freeToUser{};
    if (!GetDiskFreeSpaceExW(Widen(NearestExistingFolder(folder)).c_str(), &freeToUser, nullptr, nullptr))
        return std::nullopt;
    return static_cast<std::int64_t>(freeToUser.QuadPart);
}

std::int64_t AllocatedBytes(const std::string& path)
{
    // The size on disk of a sparse (or compressed) file; the size of any other.
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(Widen(path).c_str(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return 0;
    return (static_cast<std::int64_t>(high) << 32) | low;
}
