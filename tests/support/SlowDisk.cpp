#include "SlowDisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Drops the file's pages from the page cache, once they are on the disk.
void Evict(const std::filesystem::path& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

} // namespace

bool SlowDisk::SlowReadsTo(std::int64_t bytesPerSecond, const std::string& file)
{
    if (!file.empty())
        Evict(file);
    else
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Path()))
            if (entry.is_regular_file())
                Evict(entry.path());
    return m_disk->LimitReads(bytesPerSecond);
}
