#include "WrittenFiles.h"

void WrittenFiles::Start(const lt::file_storage& files, const std::string& savePath, const PayloadStamp& now)
{
    const std::lock_guard lock(m_mutex);
    m_files = files;
    m_savePath = savePath;
    m_known.assign(static_cast<std::size_t>(files.num_files()), std::nullopt);
    int unknown = 0;
    std::size_t stamped = 0; // the stamp leaves out the pad files
    for (const lt::file_index_t file : files.file_range()) {
        if (files.pad_file_at(file))
            continue;
        const FileStamp& stamp = now.at(stamped++);
        if (stamp == kMissingFile)
            ++unknown;
        else
            m_known[static_cast<std::size_t>(static_cast<int>(file))] = Identity{stamp.volume, stamp.fileId};
    }
    m_unknown = unknown;
}

void WrittenFiles::Wrote(lt::piece_index_t piece, int offset, int length)
{
    if (m_unknown == 0)
        return;
    const std::lock_guard lock(m_mutex);
    for (const lt::file_slice& slice : m_files.map_block(piece, offset, length)) {
        std::optional<Identity>& known = m_known[static_cast<std::size_t>(static_cast<int>(slice.file_index))];
        if (known || m_files.pad_file_at(slice.file_index))
            continue;
        known = IdentityAt(PathOf(slice.file_index));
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
