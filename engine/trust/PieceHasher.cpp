#include "PieceHasher.h"

#include <SequentialFile.h>

#include <libtorrent/hasher.hpp>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

constexpr int kBlockSize = 16 * 1024;
// One read takes at most this much, so that a stop is seen between two reads
// (7 ms at a hard disk's 150 MB/s).
constexpr std::size_t kReadSize = 1 << 20;
// Pieces read at once: enough requests for an SSD, few enough streams close
// together for a hard disk.
constexpr unsigned kMostThreads = 4;

lt::error_code LibtorrentError(const std::error_code& ec)
{
    return {ec.value(), lt::system_category()};
}

// The files of the layout being read, each opened by this thread when first
// read. They are closed whenever the thread has nothing to do: a file
// replaced meanwhile is then read anew, not the one that was there before.
class OpenFiles {
public:
    SequentialFile* Get(const PayloadLayout& layout, lt::file_index_t index, std::error_code& ec)
    {
        if (&layout != m_layout) {
            Close();
            m_layout = &layout;
            m_files.resize(static_cast<std::size_t>(layout.files.num_files()));
        }
        std::unique_ptr<SequentialFile>& file = m_files[static_cast<std::size_t>(static_cast<int>(index))];
        if (!file) {
            auto opened = std::make_unique<SequentialFile>(layout.files.file_path(index, layout.savePath), ec);
            if (ec)
                return nullptr;
            file = std::move(opened);
        }
        return file.get();
    }
    void Close()
    {
        m_files.clear();
        m_layout = nullptr;
    }

private:
    const PayloadLayout* m_layout = nullptr;
    std::vector<std::unique_ptr<SequentialFile>> m_files;
};

// The hashes of one piece, fed its bytes in order: SHA-1 over all of them,
// and a v2 leaf for each 16 KiB of the file's own bytes (the padding that
// follows a file to the piece's end is no part of its tree).
class PieceDigest {
public:
    PieceDigest(const PieceHashJob& job, int ownBytes) : m_job(job), m_ownBytes(ownBytes) {}

    void Feed(const char* data, int size)
    {
        if (m_job.keepBytes)
            m_bytes.insert(m_bytes.end(), data, data + size);
        if (m_job.v1)
            m_v1.update(data, size);
        while (size > 0 && m_position < m_ownBytes && static_cast<int>(m_blocks.size()) < m_job.v2Blocks) {
            const int blockEnd = std::min(m_ownBytes, (m_position / kBlockSize + 1) * kBlockSize);
            const int take = std::min(size, blockEnd - m_position);
            m_leaf.update(data, take);
            data += take;
            size -= take;
            m_position += take;
            if (m_position == blockEnd) {
                m_blocks.push_back(m_leaf.final());
                m_leaf.reset();
            }
        }
        m_position += size;
    }

    PieceHashes Final()
    {
        PieceHashes hashes{m_job.piece, m_job.v1 ? m_v1.final() : lt::sha1_hash(), std::move(m_blocks), {},
                           std::move(m_bytes)};
        hashes.blocks.resize(static_cast<std::size_t>(m_job.v2Blocks));
        return hashes;
    }

private:
    const PieceHashJob& m_job;
    const int m_ownBytes;
    lt::hasher m_v1;
    lt::hasher256 m_leaf;
    std::vector<lt::sha256_hash> m_blocks;
    std::vector<char> m_bytes;
    int m_position = 0;
};

} // namespace

struct PieceHasher::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PieceHashJob> jobs;
    // The `done` of each piece under way, by a number of its own: Stop takes
    // them, so that what they hold (a handler of libtorrent's, which must not
    // outlive its session) goes with the stop, not with a read that returns
    // minutes later.
    std::map<std::uint64_t, std::function<void(PieceHashes)>> underway;
    std::uint64_t nextJob = 0;
    bool stopping = false;
    int running = 0; // threads that have not ended
    // Held while a `done` runs: Stop takes it last, so that none runs after it.
    std::mutex callback;

    bool Stopping()
    {
        const std::lock_guard lock(mutex);
        return stopping;
    }
    void Work();
    // The piece's hashes; none when the hasher stopped meanwhile.
    std::optional<PieceHashes> HashPiece(const PieceHashJob& job, OpenFiles& files, std::vector<char>& buffer);
};

void PieceHasher::Shared::Work()
{
    OpenFiles files;
    std::vector<char> buffer(kReadSize);
    for (;;) {
        PieceHashJob job;
        std::uint64_t number = 0;
        {
            std::unique_lock lock(mutex);
            if (jobs.empty())
                files.Close();
            changed.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (stopping)
                break;
            job = std::move(jobs.front());
            jobs.pop_front();
            number = nextJob++;
            underway.emplace(number, std::move(job.done));
        }
        std::optional<PieceHashes> hashes = HashPiece(job, files, buffer);
        const std::lock_guard calling(callback);
        std::function<void(PieceHashes)> done;
        {
            const std::lock_guard lock(mutex);
            if (auto found = underway.extract(number); found && !stopping)
                done = std::move(found.mapped());
        }
        if (!hashes || !done)
            break;
        done(std::move(*hashes));
    }
    const std::lock_guard lock(mutex);
    --running;
    changed.notify_all();
}

std::optional<PieceHashes> PieceHasher::Shared::HashPiece(const PieceHashJob& job, OpenFiles& files,
                                                          std::vector<char>& buffer)
{
    static const std::array<char, kBlockSize> zeroes{};
    const lt::file_storage& layout = job.layout->files;
    const int size = layout.piece_size(job.piece);
    PieceDigest digest(job, std::min(layout.piece_size2(job.piece), size));
    const auto failed = [&](const lt::error_code& ec, lt::file_index_t file, lt::operation_t operation) {
        return PieceHashes{job.piece, {}, {}, lt::storage_error(ec, file, operation), {}};
    };
    for (const lt::file_slice& slice : layout.map_block(job.piece, 0, size)) {
        if (layout.pad_file_at(slice.file_index)) {
            for (std::int64_t done = 0; done < slice.size; done += kBlockSize)
                digest.Feed(zeroes.data(), static_cast<int>(std::min<std::int64_t>(kBlockSize, slice.size - done)));
            continue;
        }
        std::error_code ec;
        SequentialFile* file = files.Get(*job.layout, slice.file_index, ec);
        if (file == nullptr)
            return failed(LibtorrentError(ec), slice.file_index, lt::operation_t::file_open);
        // The whole slice is asked for at once (a hard disk gets a few long
        // requests, an SSD several at a time), and taken in short reads.
        file->Prefetch(slice.offset, slice.size);
        for (std::int64_t done = 0; done < slice.size;) {
            if (Stopping())
                return std::nullopt;
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(kReadSize, slice.size - done));
            const std::size_t got = file->ReadAt(slice.offset + done, {buffer.data(), wanted}, ec);
            if (ec || got < wanted)
                return failed(ec ? LibtorrentError(ec) : lt::error_code(boost::asio::error::eof), slice.file_index,
                              lt::operation_t::file_read);
            digest.Feed(buffer.data(), static_cast<int>(got));
            done += static_cast<std::int64_t>(got);
        }
    }
    return digest.Final();
}

PieceHasher::PieceHasher()
    : m_shared(std::make_shared<Shared>()),
      m_threads(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads)))
{
}

PieceHasher::~PieceHasher()
{
    Stop();
}

void PieceHasher::Hash(PieceHashJob job)
{
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping)
        return;
    // The threads start with the first piece, and end only with the hasher:
    // most sessions never check.
    if (m_shared->running == 0) {
        m_shared->running = m_threads;
        for (int i = 0; i < m_threads; ++i)
            std::thread([shared = m_shared] { shared->Work(); }).detach();
    }
    m_shared->jobs.push_back(std::move(job));
    m_shared->changed.notify_one();
}

bool PieceHasher::Stop(std::chrono::milliseconds patience)
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->stopping)
        return m_shared->running == 0; // waited for once already
    m_shared->stopping = true;
    m_shared->jobs.clear();
    const auto underway = std::exchange(m_shared->underway, {});
    m_shared->changed.notify_all();
    const bool inTime = m_shared->changed.wait_for(lock, patience, [&] { return m_shared->running == 0; });
    lock.unlock();
    // A `done` under way ends before this returns; a thread held in a read
    // calls none once it returns.
    const std::lock_guard calling(m_shared->callback);
    return inTime;
}
