#pragma once

#include "LoopDisk.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

// A disk whose reads are as slow as a test needs: a LoopDisk whose reads the
// kernel's block I/O throttle holds to a rate (blkio.throttle on cgroup v1,
// io.max on v2, for the group this process runs in). Writes go at full
// speed. Needs root; make it before the test starts any thread.
class SlowDisk {
public:
    explicit SlowDisk(std::int64_t bytes);
    // Lifts the limit, so that a read still held ends.
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    bool Mounted() const { return m_disk->Mounted(); }
    std::string Path() const { return m_disk->Path(); }

    // Writes `file` (every file on the disk, when none is named) back and
    // empties the page cache of it, so that every read of it reaches the
    // disk, then holds the disk's reads to `bytesPerSecond`. False when the
    // system cannot.
    bool SlowReadsTo(std::int64_t bytesPerSecond, const std::string& file = {});

private:
    bool LimitReads(std::int64_t bytesPerSecond);

    TempDir m_imageFolder;
    std::unique_ptr<LoopDisk> m_disk;
    bool m_limited = false;
};
