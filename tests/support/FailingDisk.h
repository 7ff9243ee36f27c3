#pragma once

#include "LoopDisk.h"
#include "SmallDisk.h"

#include <cstdint>
#include <memory>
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

    bool Mounted() const { return m_disk && m_disk->Mounted(); }
    std::string Path() const { return m_disk->Path(); }

    // Gives the backing tmpfs room for the whole filesystem: writes reach it again.
    bool Mend();
    // Unmounts and mounts the filesystem again, so that what the page cache
    // held and the disk lost is gone. No file on it may be open.
    bool Remount() { return m_disk->Remount(); }

private:
    SmallDisk m_backing;
    std::int64_t m_filesystemBytes;
    std::unique_ptr<LoopDisk> m_disk;
};
