/*
 * Keeps, for each payload file, the volume and file number found at its path, and uses them to
 * notice when something else stands there. Start fills the tables by file index; around a write,
 * WriteRefusedAt looks at the path beforehand and Wrote learns the identity of a file that was
 * still missing. Changed compares the table with the disk, and Rebase overwrites the table with
 * what the disk holds now. One mutex guards the tables, while the atomic count of unknown files
 * lets Wrote return without taking it.
 */
#include "WrittenFiles.h"

namespace {

// How often a file libtorrent writes is looked at: often enough that a link
// put in its place is not written through for long, seldom enough that a
// gigabyte a second costs a few system calls.
constexpr auto kLookInterval = std::chrono::seconds(1);

} // namespace

void WrittenFiles::Start(const lt::file_storage& files, const std::string& savePath, const PayloadStamp& now)
{
    const std::lock_guard lock(m_mutex);
    m_files = files;
    m_savePath = savePath;
    m_known.assign(static_cast<std::size_t>(files.num_files()), std::nullopt);
    m_lookedAt.assign(static_cast<std::size_t>(files.num_files()), {});
    int unknown = 0;
    std::size_t stamped = 0; // the stamp leaves out the pad files
    for (const lt::file_index_t file : files.file_range()) {
        if (files.pad_file_at(file))
            continue;
        // The stamp has its own index, which moves only past real files: with a file, a pad file
        // and a file, the third takes stamp 1, not 2.
        const FileStamp& stamp = now.at(stamped++);
        if (stamp == kMissingFile)
            ++unknown;
        else
            m_known[static_cast<std::size_t>(static_cast<int>(file))] = Identity{stamp.volume, stamp.fileId};
    }
    // Set only once the table is filled, because Wrote reads this count before it takes the mutex.
    m_unknown = unknown;
}

std::optional<lt::file_index_t> WrittenFiles::WriteRefusedAt(lt::piece_index_t piece, int offset, int length)
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_mutex);
    // Before Start the tables are empty, and indexing them below would run past their end.
    if (m_known.empty())
        return std::nullopt;
    const auto [first, last] = FilesOf(piece, offset, length);
    for (lt::file_index_t file = first; file <= last; ++file) {
        auto& lookedAt = m_lookedAt[static_cast<std::size_t>(static_cast<int>(file))];
        if (m_files.pad_file_at(file) || now - lookedAt < kLookInterval)
            continue;
        lookedAt = now;
        if (ForeignOnTheWay(m_savePath, PathOf(file)))
            return file;
    }
    return std::nullopt;
}

void WrittenFiles::Wrote(lt::piece_index_t piece, int offset, int length)
{
    if (m_unknown == 0)
        return;
    const std::lock_guard lock(m_mutex);
    const auto [first, last] = FilesOf(piece, offset, length);
    for (lt::file_index_t file = first; file <= last; ++file) {
        std::optional<Identity>& known = m_known[static_cast<std::size_t>(static_cast<int>(file))];
        // A known identity is never replaced here: reading the path again would adopt a file
        // another program put there, and Changed would stop reporting it.
        if (known || m_files.pad_file_at(file))
            continue;
        known = IdentityAt(PathOf(file));
        if (known)
            --m_unknown;
    }
}

std::vector<std::string> WrittenFiles::Changed() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> changed;
    for (const lt::file_index_t file : m_files.file_range()) {
        const std::optional<Identity>& known = m_known[static_cast<std::size_t>(static_cast<int>(file))];
        // An empty result differs from a known identity, so a file that is gone or can't be read
        // counts as changed too.
        if (known && IdentityAt(PathOf(file)) != known)
            changed.push_back(PathOf(file));
    }
    return changed;
}

void WrittenFiles::Rebase()
{
    const std::lock_guard lock(m_mutex);
    int unknown = 0;
    for (const lt::file_index_t file : m_files.file_range()) {
        if (m_files.pad_file_at(file))
            continue;
        std::optional<Identity>& known = m_known[static_cast<std::size_t>(static_cast<int>(file))];
        // A file missing now becomes unknown again and is counted, so that Wrote picks it up when
        // it is next written.
        known = IdentityAt(PathOf(file));
        unknown += known ? 0 : 1;
    }
    m_unknown = unknown;
}

std::optional<WrittenFiles::Identity> WrittenFiles::IdentityAt(const std::string& path)
{
    std::error_code ec;
    const FileState state = ReadFileState(path, ec);
    if (ec)
        return std::nullopt;
    return Identity{state.volume, state.fileId};
}

std::string WrittenFiles::PathOf(lt::file_index_t file) const
{
    return m_files.file_path(file, m_savePath);
}

std::pair<lt::file_index_t, lt::file_index_t> WrittenFiles::FilesOf(lt::piece_index_t piece, int offset, int length) const
{
    // Widened before multiplying: piece 200,000 of 16,384 bytes begins at 3,276,800,000, more than
    // a 32-bit int holds.
    const std::int64_t begin = static_cast<std::int64_t>(static_cast<int>(piece)) * m_files.piece_length() + offset;
    // The end is the last byte itself: 24 bytes from 1000 end at 1023, so a file beginning at 1024
    // stays out. A length of 0 counts as 1, which keeps the end from falling before the beginning.
    return {m_files.file_index_at_offset(begin), m_files.file_index_at_offset(begin + std::max(length, 1) - 1)};
}
