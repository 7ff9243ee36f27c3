/*
 * Puts a filesystem image on a tmpfs; if that tmpfs did not mount, no disk is made.
 */
#include "FailingDisk.h"

FailingDisk::FailingDisk(std::int64_t backingBytes, std::int64_t filesystemBytes)
    : m_backing(backingBytes), m_filesystemBytes(filesystemBytes)
{
    if (m_backing.Mounted())
        m_disk = std::make_unique<LoopDisk>(m_backing.Path() + "/disk.img", filesystemBytes);
}

bool FailingDisk::Mend()
{
    return m_backing.Remount(2 * m_filesystemBytes);
}
