/*
 * Mounts a tmpfs over the temporary folder once the private namespace is entered, and remounts it
 * in place.
 */
#include "SmallDisk.h"

#include "PrivateMounts.h"

#include <sys/mount.h>

namespace {

std::string SizeOption(std::int64_t bytes)
{
    return "size=" + std::to_string(bytes) + ",mode=0755";
}

} // namespace

SmallDisk::SmallDisk(std::int64_t bytes)
{
    m_mounted = EnterPrivateMountNamespace()
        && mount("tmpfs", Path().c_str(), "tmpfs", 0, SizeOption(bytes).c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    // Detaching works even with files open, and comes before m_dir removes the folder.
    if (m_mounted)
        umount2(Path().c_str(), MNT_DETACH);
}

bool SmallDisk::Remount(std::int64_t bytes, bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return mount("tmpfs", Path().c_str(), "tmpfs", flags, SizeOption(bytes).c_str()) == 0;
}
