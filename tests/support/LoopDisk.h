#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>

// A filesystem of its own for one test: ext4 without a journal (a journal
// would turn a lost write into a filesystem gone read-only) in a sparse image
// at `image`, on a loop device, mounted in the tests' private mount namespace.
// Its reads can be slowed with the kernel's block I/O throttle (blkio.throttle
// on cgroup v1, io.max on v2, for the group this process runs in). Needs root;
// make it before the test starts any thread.
class LoopDisk {
public:
    LoopDisk(const std::string& image, std::int64_t bytes);
    ~LoopDisk();
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Path() const { return m_mountPoint.Path().string(); }

    // Holds the disk's reads to `bytesPerSecond`, 0 for no limit. False when
    // the system cannot. A limit outlives a test that was killed: a later
    // disk on the same device lifts it first.
    bool LimitReads(std::int64_t bytesPerSecond);

    // Unmounts and mounts the filesystem again, so that nothing of its files
    // is left in the page cache: what the disk lost is gone, and every read
    // reaches the disk. No file on it may be open.
    bool Remount();

private:
    bool Mount();

    TempDir m_mountPoint;
    std::string m_device;
    std::string m_deviceNumber; // "major:minor", as the block I/O limits name it
    int m_loopFd = -1;
    bool m_mounted = false;
    bool m_limited = false;
};
