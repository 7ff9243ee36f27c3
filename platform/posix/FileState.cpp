/*
 * Reads file metadata without opening the file. ReadFileState follows a link and describes what it
 * leads to, while ReadPathEntry describes the entry itself.
 */
#include "FileState.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

std::int64_t Nanoseconds(const timespec& time)
{
    // Widened before the multiplication, so a 32-bit time_t cannot overflow: 1 s and 500'000'000
    // ns give 1'500'000'000.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileState ReadFileState(const std::string& path, std::error_code& ec)
{
    ec.clear();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        ec = {errno, std::system_category()};
        return {};
    }
    return {static_cast<std::int64_t>(status.st_size), Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim),
            static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

PathEntry ReadPathEntry(const std::string& path, std::error_code& ec)
{
    ec.clear();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // A missing name is an answer, not a failure: the default entry comes back with ec clear,
        // so only ec tells it from a failed lstat.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        ec = {errno, std::system_category()};
        return {};
    }
    if (S_ISLNK(status.st_mode))
        return {PathKind::Link};
    if (S_ISDIR(status.st_mode))
        return {PathKind::Folder};
    if (!S_ISREG(status.st_mode))
        return {PathKind::Other};
    return {PathKind::RegularFile, static_cast<std::uint64_t>(status.st_nlink)};
}
