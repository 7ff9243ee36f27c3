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

namespace {

bool MakeFilesystem(const std::string& image, std::int64_t bytes)
{
    WriteFile(image, "");
    std::error_code ec;
    std::filesystem::resize_file(image, static_cast<std::uintmax_t>(bytes), ec);
    return !ec && Process({"/sbin/mkfs.ext4", "-q", "-F", "-O", "^has_journal", image}, image + ".log").Wait(60) == 0;
}

// Attaches `image` to a free loop device; its descriptor, or -1.
int AttachLoopDevice(const std::string& image, std::string& device)
{
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0)
        close(control);
    if (number < 0)
        return -1;
    device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    const bool attached = loop >= 0 && backing >= 0 && ioctl(loop, LOOP_SET_FD, backing) == 0;
    if (backing >= 0)
        close(backing);
    if (!attached && loop >= 0) {
        close(loop);
        return -1;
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
    m_mounted = Mount();
}

LoopDisk::~LoopDisk()
{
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
