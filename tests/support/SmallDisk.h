#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>

// A small filesystem of its own for one test: a tmpfs of a given size, mounted
// in a private mount namespace that this process enters first, so nothing of
// it shows outside. Needs the right to mount (root, or a user namespace); call
// it before the test starts any thread, since only threads started afterwards
// share the namespace.
class SmallDisk {
public:
    explicit SmallDisk(std::int64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    std::string Path() const { return m_dir.Path().string(); }

    // Changes the size or makes it read-only or writable again, keeping its files.
    bool Remount(std::int64_t bytes, bool readOnly = false);

private:
    TempDir m_dir;
    bool m_mounted = false;
};
