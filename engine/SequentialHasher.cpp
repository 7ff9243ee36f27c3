#include "SequentialHasher.h"

#include <SequentialFile.h>

#include <libtorrent/hasher.hpp>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int kBlockSize = 16 * 1024;
// One read asks the system for at most this much, so that a stop is seen
// between two reads: 7 ms at a hard disk's 150 MB/s. The kernel reads ahead
// of the reader in its own, longer stretches whatever the size asked for.
constexpr std::size_t kReadSize = 1 << 20;
// Read and not yet hashed: the reader waits beyond it (eight 4 MiB pieces, as
// libtorrent's own check keeps in flight).
constexpr std::int64_t kReadAhead = 32 << 20;

lt::error_code LibtorrentError(const std::error_code& ec)
{
    return {ec.value(), lt::system_category()};
}

struct ReadPiece {
    PieceHashJob job;
    std::vector<char> bytes;
    lt::storage_error error;
};

// The files of the layout being read, each opened when first read. They are
// closed whenever the reader has nothing to do: a file replaced meanwhile is
// then read anew, not the one that was there before.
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

PieceHashes HashPiece(const ReadPiece& read)
{
    PieceHashes hashes{read.job.piece, {}, {}, read.error};
    if (hashes.error)
        return hashes;
    if (read.job.v1)
        hashes.v1 = lt::hasher(read.bytes.data(), static_cast<int>(read.bytes.size())).final();
    // A v2 tree's leaves cover the file's own bytes only: the padding that
    // follows a file to the piece's end is no part of it.
    const int ownBytes = std::min(read.job.layout->files.piece_size2(read.job.piece), static_cast<int>(read.bytes.size()));
    for (int offset = 0; offset < ownBytes && static_cast<int>(hashes.blocks.size()) < read.job.v2Blocks;
         offset += kBlockSize)
        hashes.blocks.push_back(lt::hasher256(read.bytes.data() + offset, std::min(kBlockSize, ownBytes - offset)).final());
    hashes.blocks.resize(static_cast<std::size_t>(read.job.v2Blocks));
    return hashes;
}

} // namespace

struct SequentialHasher::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PieceHashJob> toRead;
    std::deque<ReadPiece> toHash;
    std::int64_t bytesAhead = 0; // read and not yet hashed
    bool stopping = false;
    bool readerEnded = false;
    std::thread reader;
    std::vector<std::thread> hashers;

    void Read();
    void HashRead();
    // Reads the job's piece: false when the hasher stopped meanwhile.
    bool ReadInto(ReadPiece& read, OpenFiles& files);
};

void SequentialHasher::Shared::Read()
{
    OpenFiles files;
    for (;;) {
        ReadPiece read;
        {
            std::unique_lock lock(mutex);
            if (toRead.empty() && !stopping)
                files.Close();
            changed.wait(lock, [&] { return stopping || (!toRead.empty() && bytesAhead < kReadAhead); });
            if (stopping)
                break;
            read.job = std::move(toRead.front());
            toRead.pop_front();
        }
        if (!ReadInto(read, files))
            break;
        const std::lock_guard lock(mutex);
        if (stopping)
            break;
        bytesAhead += static_cast<std::int64_t>(read.bytes.size());
        toHash.push_back(std::move(read));
        changed.notify_all();
    }
    const std::lock_guard lock(mutex);
    readerEnded = true;
    changed.notify_all();
}

bool SequentialHasher::Shared::ReadInto(ReadPiece& read, OpenFiles& files)
{
    const PayloadLayout& layout = *read.job.layout;
    const int size = layout.files.piece_size(read.job.piece);
    read.bytes.assign(static_cast<std::size_t>(size), '\0');
    std::size_t at = 0;
    for (const lt::file_slice& slice : layout.files.map_block(read.job.piece, 0, size)) {
        const std::size_t sliceSize = static_cast<std::size_t>(slice.size);
        if (layout.files.pad_file_at(slice.file_index)) {
            at += sliceSize;
            continue;
        }
        std::error_code ec;
        SequentialFile* file = files.Get(layout, slice.file_index, ec);
        if (file == nullptr) {
            read.error = {LibtorrentError(ec), slice.file_index, lt::operation_t::file_open};
            return true;
        }
        for (std::size_t done = 0; done < sliceSize;) {
            if (const std::lock_guard lock(mutex); stopping)
                return false;
            const std::size_t wanted = std::min(kReadSize, sliceSize - done);
            const std::size_t got = file->ReadAt(slice.offset + static_cast<std::int64_t>(done),
                                                 {read.bytes.data() + at + done, wanted}, ec);
            if (ec || got < wanted) {
                read.error = {ec ? LibtorrentError(ec) : lt::error_code(boost::asio::error::eof), slice.file_index,
                              lt::operation_t::file_read};
                return true;
            }
            done += got;
        }
        at += sliceSize;
    }
    return true;
}

void SequentialHasher::Shared::HashRead()
{
    for (;;) {
        ReadPiece read;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping || !toHash.empty(); });
            if (stopping)
                return;
            read = std::move(toHash.front());
            toHash.pop_front();
        }
        read.job.done(HashPiece(read));
        const std::lock_guard lock(mutex);
        bytesAhead -= static_cast<std::int64_t>(read.bytes.size());
        changed.notify_all();
    }
}

SequentialHasher::SequentialHasher(int hashingThreads)
    : m_shared(std::make_shared<Shared>()), m_hashingThreads(std::max(1, hashingThreads))
{
}

SequentialHasher::~SequentialHasher()
{
    Stop(std::chrono::milliseconds::max());
}

void SequentialHasher::Hash(PieceHashJob job)
{
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping)
        return;
    // The threads start with the first piece: most sessions never check.
    if (!m_shared->reader.joinable()) {
        m_shared->reader = std::thread([shared = m_shared] { shared->Read(); });
        for (int i = 0; i < m_hashingThreads; ++i)
            m_shared->hashers.emplace_back([shared = m_shared] { shared->HashRead(); });
    }
    m_shared->toRead.push_back(std::move(job));
    m_shared->changed.notify_all();
}

bool SequentialHasher::Stop(std::chrono::milliseconds patience)
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->toRead.clear();
    m_shared->toHash.clear();
    m_shared->changed.notify_all();
    std::vector<std::thread> hashers = std::move(m_shared->hashers);
    lock.unlock();
    // Hashing never waits on the disk: each thread ends after the piece in its hands.
    for (std::thread& hasher : hashers)
        hasher.join();
    lock.lock();
    const auto readerDone = [&] { return m_shared->readerEnded || !m_shared->reader.joinable(); };
    bool ended = true;
    if (patience == std::chrono::milliseconds::max())
        m_shared->changed.wait(lock, readerDone);
    else
        ended = m_shared->changed.wait_for(lock, patience, readerDone);
    std::thread reader = std::move(m_shared->reader);
    lock.unlock();
    if (!reader.joinable())
        return true;
    if (ended)
        reader.join();
    else
        reader.detach(); // it holds its own share of the state, and ends once its read returns
    return ended;
}
