/*
 * Compares the payload bytes not yet allocated on disk with the volume's free space; ShortOfRoom
 * logs a shortage and turns it into a refusal, but lets unknown free space pass.
 */
#include "DiskRoom.h"

#include "status/Formatters.h"

#include <DiskSpace.h>

#include <algorithm>

bool DiskRoom::Enough() const
{
    // A hundredth of what is written, as the blocks a file system keeps to
    // map a large file, and a megabyte for the state files.
    const std::int64_t spare = needed / 100 + (1 << 20);
    // With 1,000,000,000 bytes needed, spare is 11,048,576, so 1,011,048,576 must be free; with
    // nothing needed even a full volume passes.
    return needed == 0 || free >= needed + spare;
}

std::optional<DiskRoom> MeasureRoom(const lt::file_storage& files, const std::string& savePath)
{
    const std::optional<std::int64_t> free = FreeBytes(savePath);
    if (!free)
        return std::nullopt;
    DiskRoom room{0, *free};
    // Allocation can exceed a file's size, so each difference stops at 0: otherwise one file's
    // surplus would hide another's need.
    for (const lt::file_index_t index : files.file_range())
        if (!files.pad_file_at(index))
            room.needed += std::max<std::int64_t>(
                0, files.file_size(index) - AllocatedBytes(files.file_path(index, savePath)));
    return room;
}

PhaseResult<> ShortOfRoom(EngineHost& host, const lt::file_storage& files, const std::string& savePath,
                          std::string_view pattern)
{
    const std::optional<DiskRoom> room = MeasureRoom(files, savePath);
    if (!room || room->Enough())
        return {};
    host.AppendEngineLogA("not enough room in " + savePath + ": " + std::to_string(room->needed)
                          + " bytes still to write, " + std::to_string(room->free) + " free");
    return Refusal{
        FillIn(pattern, {FormatSize(static_cast<float>(room->needed)), FormatSize(static_cast<float>(room->free))})};
}
