#pragma once

#include "host/EngineHost.h"
#include "status/PhaseResult.h"

#include <libtorrent/file_storage.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the payload still needs of the volume it is saved on, against what
// that volume has free: the bytes of each of its files not yet on the disk. A
// file libtorrent preallocated, or that is already whole, needs nothing more;
// a sparse one needs its holes.
struct DiskRoom {
    std::int64_t needed = 0;
    std::int64_t free = 0;

    // With room to spare for the file system's own blocks and the state files.
    bool Enough() const;
};

// Nothing when the volume's free space cannot be told: the download then
// starts, and a full disk is a storage error as before.
std::optional<DiskRoom> MeasureRoom(const lt::file_storage& files, const std::string& savePath);

// Refused when the volume of `savePath` has too little room for what the
// payload still needs: the status line (`pattern` says what cannot be done,
// and takes the two figures); the engine log has the folder and the figures.
PhaseResult<> ShortOfRoom(EngineHost& host, const lt::file_storage& files, const std::string& savePath,
                          std::string_view pattern);
