#include "LoopDisk.h"

#include "PrivateMounts.h"
#include "Process.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

bool MakeFilesystem(const std::string& image, std::int64_t bytes)
{
    WriteFile(image, "");
    std::error_code ec;
    std::filesystem::resize_file(image, static_cast<std::uintmax_t>(bytes), ec);
    return !ec && Process({"/sbin/mkfs.ext4", "-q", "-F", "-O", "^has_journal", image}, image + ".log").Wait(60) == 0;
}

// Attaches `image` to a free loop device; its descriptor, or -1. Tests side
// by side race for the same free device: the loser takes the next. The device
// lets go of the image by itself once it is neither open nor mounted, also
// when a test is killed.
int AttachLoopDevice(const std::string& image, std::string& device)
{
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (backing < 0)
        return -1;
    int loop = -1;
    for (int attempt = 0; attempt < 50 && loop < 0; ++attempt) {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
        if (control >= 0)
            close(control);
        if (number < 0)
            break;
        device = "/dev/loop" + std::to_string(number);
        loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop >= 0 && ioctl(loop, LOOP_SET_FD, backing) != 0) {
            close(loop);
            loop = -1;
        }
    }
    close(backing);
    if (loop >= 0) {
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ioctl(loop, LOOP_SET_STATUS64, &info);
    }
    return loop;
}

} // namespace

LoopDisk::LoopDisk(const std::string& image, std::int64_t bytes)
{
    if (!EnterPrivateMountNamespace() || !MakeFilesystem(image, bytes))
        return;
    m_loopFd = AttachLoopDevice(image, m_device);
    struct stat device {};
    if (m_loopFd < 0 || fstat(m_loopFd, &device) != 0)
        return;
    m_deviceNumber = std::to_string(major(device.st_rdev)) + ":" + std::to_string(minor(device.st_rdev));
    LimitReads(0);
    m_mounted = Mount();
}

LoopDisk::~LoopDisk()
{
    // A read still held by the limit ends.
    if (m_limited)
        LimitReads(0);
    if (m_mounted)
        umount2(Path().c_str(), MNT_DETACH);
    if (m_loopFd >= 0) {
        ioctl(m_loopFd, LOOP_CLR_FD, 0);
        close(m_loopFd);
    }
}

bool LoopDisk::Mount()
{
    return mount(m_device.c_str(), Path().c_str(), "ext4", 0, "errors=continue") == 0;
}

bool LoopDisk::Remount()
{
    m_mounted = umount2(Path().c_str(), 0) == 0 && Mount();
    return m_mounted;
}

bool LoopDisk::LimitReads(std::int64_t bytesPerSecond)
{
    const std::string v1 = "/sys/fs/cgroup/blkio" + OwnGroup("blkio") + "/blkio.throttle.read_bps_device";
    const std::string rate = bytesPerSecond == 0 ? "max" : std::to_string(bytesPerSecond);
    const bool limited = WriteRule(v1, m_deviceNumber + " " + std::to_string(bytesPerSecond))
        || WriteRule("/sys/fs/cgroup" + OwnGroup("") + "/io.max", m_deviceNumber + " rbps=" + rate);
    m_limited = limited && bytesPerSecond != 0;
    return limited;
}
