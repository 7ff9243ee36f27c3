#include "FailingDisk.h"

#include "Process.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace {

// A sparse image holding an ext4 filesystem without a journal: a journal
// would turn the first lost write into a filesystem gone read-only.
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

FailingDisk::FailingDisk(std::int64_t backingBytes, std::int64_t filesystemBytes)
    : m_backing(backingBytes), m_filesystemBytes(filesystemBytes)
{
    const std::string image = m_backing.Path() + "/disk.img";
    if (!m_backing.Mounted() || !MakeFilesystem(image, filesystemBytes))
        return;
    m_loopFd = AttachLoopDevice(image, m_device);
    m_mounted = m_loopFd >= 0 && Mount();
}

FailingDisk::~FailingDisk()
{
    if (m_mounted)
        umount2(Path().c_str(), MNT_DETACH);
    if (m_loopFd >= 0) {
        ioctl(m_loopFd, LOOP_CLR_FD, 0);
        close(m_loopFd);
    }
}

bool FailingDisk::Mount()
{
    return mount(m_device.c_str(), Path().c_str(), "ext4", 0, "errors=continue") == 0;
}

bool FailingDisk::Mend()
{
    return m_backing.Remount(2 * m_filesystemBytes);
}

bool FailingDisk::Remount()
{
    m_mounted = umount2(Path().c_str(), 0) == 0 && Mount();
    return m_mounted;
}
