#include "DiskSpace.h"

#include "DiskSpaceParts.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

std::optional<std::int64_t> FreeBytes(const std::string& folder)
{
    struct statvfs volume {};
    if (::statvfs(NearestExistingFolder(folder).c_str(), &volume) != 0)
        return std::nullopt;
    // f_bavail: what an unprivileged user may use, not the blocks kept for root.
    return static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
}

std::int64_t AllocatedBytes(const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return 0;
    return static_cast<std::int64_t>(file.st_blocks) * 512; // st_blocks counts 512-byte units
}
