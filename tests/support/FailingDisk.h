#pragma once

#include "SmallDisk.h"
#include "TempDir.h"

#include <cstdint>
#include <string>

// A disk that loses writes the way a full thin volume does: a filesystem on a
// loop device whose backing file lives on a tmpfs smaller than the
// filesystem. Writes succeed into the page cache; writing them back fails
// once the tmpfs is full, and the next flush of the file reports it, once.
// Needs root (loop devices and mounts); like SmallDisk, make it before the
// test starts any thread.
class FailingDisk {
public:
    FailingDisk(std::int64_t backingBytes, std::int64_t filesystemBytes);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Path() const { return m_mountPoint.Path().string(); }

    // Gives the backing tmpfs room for the whole filesystem: writes reach it again.
    bool Mend();
    // Unmounts and mounts the filesystem again, so that what the page cache
    // held and the disk lost is gone. No file on it may be open.
    bool Remount();

private:
    bool Mount();

    SmallDisk m_backing;
    TempDir m_mountPoint;
    std::int64_t m_filesystemBytes;
    std::string m_device;
    int m_loopFd = -1;
    bool m_mounted = false;
};
