#include "SlowDisk.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// This process's group of a cgroup hierarchy: `controller` ("blkio") on v1,
// or the unified one ("") on v2.
std::string OwnGroup(const std::string& controller)
{
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first != std::string::npos && second != std::string::npos
            && line.substr(first + 1, second - first - 1) == controller)
            return line.substr(second + 1);
    }
    return {};
}

bool WriteRule(const std::string& file, const std::string& rule)
{
    std::ofstream out(file);
    out << rule << '\n';
    out.flush();
    return static_cast<bool>(out);
}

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

SlowDisk::SlowDisk(std::int64_t bytes) : m_disk(std::make_unique<LoopDisk>(m_imageFolder / "disk.img", bytes)) {}

SlowDisk::~SlowDisk()
{
    if (m_limited)
        LimitReads(0);
}

bool SlowDisk::SlowReadsTo(std::int64_t bytesPerSecond, const std::string& file)
{
    if (!file.empty())
        Evict(file);
    else
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Path()))
            if (entry.is_regular_file())
                Evict(entry.path());
    m_limited = LimitReads(bytesPerSecond);
    return m_limited;
}

// 0 lifts the limit.
bool SlowDisk::LimitReads(std::int64_t bytesPerSecond)
{
    const std::string device = m_disk->DeviceNumber();
    const std::string v1 = "/sys/fs/cgroup/blkio" + OwnGroup("blkio") + "/blkio.throttle.read_bps_device";
    if (WriteRule(v1, device + " " + std::to_string(bytesPerSecond)))
        return true;
    const std::string rate = bytesPerSecond == 0 ? "max" : std::to_string(bytesPerSecond);
    return WriteRule("/sys/fs/cgroup" + OwnGroup("") + "/io.max", device + " rbps=" + rate);
}
