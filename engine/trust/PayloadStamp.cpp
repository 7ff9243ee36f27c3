/*
 * Looks at a torrent's payload through the file system alone, hashing nothing: it stamps the
 * files' state, cuts overlong files, finds entries that are not plain, works out which pieces lie
 * wholly on the disk, and flushes. The functions share one walk in file index order that leaves
 * out padding, so stamps of the same torrent compare position by position. Nothing is kept between
 * calls.
 */
#include "PayloadStamp.h"

#include <DataRanges.h>
#include <Utf8Path.h>
#include <WholeFile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Calls `visit` with the index and path of each of the torrent's files that
// holds payload (not the padding between files, which is never written).
template <typename Visit>
void ForEachPayloadFile(const lt::file_storage& files, const std::string& savePath, Visit visit)
{
    for (const lt::file_index_t index : files.file_range())
        if (!files.pad_file_at(index))
            visit(index, files.file_path(index, savePath));
}

} // namespace

PayloadStamp StampPayload(const lt::file_storage& files, const std::string& savePath)
{
    PayloadStamp stamp;
    ForEachPayloadFile(files, savePath, [&stamp](lt::file_index_t, const std::string& path) {
        std::error_code ec;
        const FileState state = ReadFileState(path, ec);
        // Any error gives the missing stamp rather than no entry: a skipped file would shift those
        // after it, and PayloadTrust::Vouches counts through the files in step with the stamp.
        stamp.push_back(ec ? kMissingFile : state);
    });
    return stamp;
}

std::vector<GrownFile> TrimGrownFiles(const lt::file_storage& files, const std::string& savePath)
{
    std::vector<GrownFile> grown;
    ForEachPayloadFile(files, savePath, [&](lt::file_index_t index, const std::string& path) {
        // Only a file of the folder's own is cut: never one a link leads to,
        // nor one that has another name elsewhere.
        std::error_code ec;
        const PathEntry entry = ReadPathEntry(path, ec);
        if (ec || entry.kind != PathKind::RegularFile || entry.names > 1)
            return;
        const std::filesystem::path file = PathFromUtf8(path);
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
        const std::int64_t torrentSize = files.file_size(index);
        if (ec || size <= torrentSize)
            return;
        std::filesystem::resize_file(file, static_cast<std::uintmax_t>(torrentSize), ec);
        // Reported whether or not the cut worked; an empty `ec` means it did. A 1200-byte file the
        // torrent has at 1000 gives sizes 1200 and 1000.
        grown.push_back({path, size, torrentSize, ec});
    });
    return grown;
}

std::optional<ForeignEntry> ForeignOnTheWay(const std::string& savePath, const std::string& path)
{
    const auto foreign = [](const std::string& at, bool folder) -> std::optional<ForeignEntry> {
        std::error_code ec;
        const PathEntry entry = ReadPathEntry(at, ec);
        // Names are counted for files only: a folder commonly has several links of its own on
        // POSIX systems.
        const bool plain = entry.kind == PathKind::Missing
            || (folder ? entry.kind == PathKind::Folder : entry.kind == PathKind::RegularFile && entry.names <= 1);
        if (ec || plain)
            return std::nullopt;
        return ForeignEntry{at, entry};
    };
    // Worked out from the text of the paths, since resolving them on the disk would follow the
    // very links looked for.
    const std::filesystem::path inside = PathFromUtf8(path).lexically_relative(PathFromUtf8(savePath));
    std::filesystem::path folder = PathFromUtf8(savePath);
    // Stops before the last part, which is the file. With `/d` and `/d/T/a/x`, it looks at `/d/T`,
    // then `/d/T/a`; `/d` itself is not looked at. The outermost find wins, as all below is
    // reached through it.
    for (auto part = inside.begin(); part != inside.end() && std::next(part) != inside.end(); ++part) {
        folder /= *part;
        if (auto found = foreign(Utf8FromPath(folder), true))
            return found;
    }
    return foreign(path, false);
}

std::vector<ForeignEntry> ForeignEntries(const lt::file_storage& files, const std::string& savePath)
{
    std::vector<ForeignEntry> foreign;
    ForEachPayloadFile(files, savePath, [&](lt::file_index_t, const std::string& path) {
        std::optional<ForeignEntry> found = ForeignOnTheWay(savePath, path);
        // A folder of several files is named once.
        if (found && std::none_of(foreign.begin(), foreign.end(),
                                  [&](const ForeignEntry& seen) { return seen.path == found->path; }))
            foreign.push_back(std::move(*found));
    });
    return foreign;
}

lt::typed_bitfield<lt::piece_index_t> PiecesOnDisk(const lt::file_storage& files, const std::string& savePath,
                                                   const lt::typed_bitfield<lt::piece_index_t>& claimed)
{
    // Padding files keep an empty slot, so a file's index finds its ranges directly.
    std::vector<std::vector<ByteRange>> data(static_cast<std::size_t>(files.num_files()));
    ForEachPayloadFile(files, savePath, [&](lt::file_index_t index, const std::string& path) {
        std::error_code ec;
        data[static_cast<std::size_t>(static_cast<int>(index))] = DataRanges(path, ec);
    });
    // Whether a slice lies within one stretch of data (the stretches are as
    // long as they go, and in order).
    const auto isData = [&](const lt::file_slice& slice) {
        const std::vector<ByteRange>& ranges = data[static_cast<std::size_t>(static_cast<int>(slice.file_index))];
        const auto after = std::upper_bound(ranges.begin(), ranges.end(), slice.offset,
                                            [](std::int64_t at, const ByteRange& range) { return at < range.begin; });
        // The range before `after` is the last to begin at or before the slice. With ranges 0-100
        // and 200-300, 40 bytes at 250 end at 290 and fit; 20 bytes at 90 end at 110 and do not.
        // The first test also covers a file without ranges.
        return after != ranges.begin() && slice.offset + slice.size <= std::prev(after)->end;
    };
    lt::typed_bitfield<lt::piece_index_t> found(files.num_pieces(), false);
    for (const lt::piece_index_t piece : files.piece_range()) {
        // `claimed` may be shorter than the torrent, even empty, so its end is tested before the
        // bit is read.
        if (piece < claimed.end_index() && claimed[piece])
            continue;
        const std::vector<lt::file_slice> slices = files.map_block(piece, 0, files.piece_size(piece));
        // Padding is never written, so its slices count as present. A set bit says only that the
        // bytes are there, not that they match the piece's hash.
        if (std::all_of(slices.begin(), slices.end(),
                        [&](const lt::file_slice& slice) { return files.pad_file_at(slice.file_index) || isData(slice); }))
            found.set_bit(piece);
    }
    return found;
}

std::optional<FlushFailure> SyncPayload(const lt::file_storage& files, const std::string& savePath)
{
    std::optional<FlushFailure> failure;
    ForEachPayloadFile(files, savePath, [&failure](lt::file_index_t, const std::string& path) {
        std::error_code ec;
        // The walk cannot be broken off, so after a failure the remaining files are passed over
        // and the first failure is kept.
        if (failure || !std::filesystem::exists(PathFromUtf8(path), ec))
            return;
        SyncToDisk(path, ec);
        if (ec)
            failure = FlushFailure{path, ec};
    });
    return failure;
}
