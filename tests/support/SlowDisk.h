#pragma once

#include "LoopDisk.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

// A disk whose reads are as slow as a test needs: a LoopDisk of its own,
// whose page cache can be emptied before its reads are slowed. Writes go at
// full speed. Needs root; make it before the test starts any thread.
class SlowDisk {
public:
    explicit SlowDisk(std::int64_t bytes) : m_disk(std::make_unique<LoopDisk>(m_imageFolder / "disk.img", bytes)) {}

    bool Mounted() const { return m_disk->Mounted(); }
    std::string Path() const { return m_disk->Path(); }

    // Writes `file` (every file on the disk, when none is named) back and
    // empties the page cache of it, so that every read of it reaches the
    // disk, then holds the disk's reads to `bytesPerSecond`. False when the
    // system cannot.
    bool SlowReadsTo(std::int64_t bytesPerSecond, const std::string& file = {});

private:
    TempDir m_imageFolder;
    std::unique_ptr<LoopDisk> m_disk;
};
