#include "PieceVerifier.h"

#include <libtorrent/hasher.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace {

constexpr int kBlockSize = 16 * 1024; // the leaves of a v2 hash tree

lt::sha256_hash HashOfPair(const lt::sha256_hash& left, const lt::sha256_hash& right)
{
    lt::hasher256 hash;
    hash.update(left.data(), static_cast<int>(left.size()));
    hash.update(right.data(), static_cast<int>(right.size()));
    return hash.final();
}

// The root of a tree over `leaves`, padded with zero hashes to `width` leaves
// (a power of two), as BitTorrent v2 builds its trees.
lt::sha256_hash MerkleRoot(std::vector<lt::sha256_hash> leaves, std::size_t width)
{
    leaves.resize(width);
    while (leaves.size() > 1) {
        for (std::size_t i = 0; i < leaves.size() / 2; ++i)
            leaves[i] = HashOfPair(leaves[2 * i], leaves[2 * i + 1]);
        leaves.resize(leaves.size() / 2);
    }
    return leaves.front();
}

std::size_t PowerOfTwoAtLeast(std::size_t n)
{
    std::size_t power = 1;
    while (power < n)
        power *= 2;
    return power;
}

// Whether the leaves of `piece` (the hashes of its file's blocks in it) give
// the v2 hash the torrent has for it: a node of its file's piece layer, or
// the file's root when the file is no longer than a piece.
bool MatchesV2(const lt::torrent_info& torrent, lt::piece_index_t piece, std::vector<lt::sha256_hash> leaves)
{
    const lt::file_storage& files = torrent.files();
    const lt::file_index_t file = files.file_index_at_piece(piece);
    if (files.file_size(file) <= torrent.piece_length())
        return MerkleRoot(std::move(leaves), PowerOfTwoAtLeast(leaves.size())) == files.root(file);
    const auto blocksPerPiece = static_cast<std::size_t>(torrent.piece_length() / kBlockSize);
    const lt::span<const char> layer = torrent.piece_layer(file);
    const auto node = static_cast<std::size_t>(static_cast<int>(piece) - static_cast<int>(files.piece_index_at_file(file)))
        * lt::sha256_hash::size();
    if (layer.size() < static_cast<std::ptrdiff_t>(node + lt::sha256_hash::size()))
        return false;
    return MerkleRoot(std::move(leaves), blocksPerPiece) == lt::sha256_hash(layer.data() + node);
}

} // namespace

// What the check's hashing threads share with the engine, and keep alive as
// long as they need it.
struct PieceVerifier::Check {
    std::shared_ptr<const lt::torrent_info> torrent;
    std::shared_ptr<UncheckedClaims> claims;
    FoundWhole foundWhole;
    std::atomic<int> checked{0};
    mutable std::mutex mutex;
    std::vector<lt::piece_index_t> failed;   // claims
    std::vector<lt::piece_index_t> notWhole; // pieces found on the disk, not yet taken

    // SHA-1 where the torrent has v1 hashes, else its v2 tree.
    bool Matches(const PieceHashes& hashes) const
    {
        return !hashes.error
            && (torrent->info_hashes().has_v1() ? hashes.v1 == torrent->hash_for_piece(hashes.piece)
                                                : MatchesV2(*torrent, hashes.piece, hashes.blocks));
    }

    void TakeClaim(const PieceHashes& hashes)
    {
        if (Matches(hashes)) {
            claims->Passed(hashes.piece);
        } else {
            const std::lock_guard lock(mutex);
            failed.push_back(hashes.piece);
        }
        ++checked;
    }

    void TakeFound(PieceHashes hashes)
    {
        if (Matches(hashes)) {
            foundWhole(hashes.piece, std::move(hashes.bytes));
        } else {
            const std::lock_guard lock(mutex);
            notWhole.push_back(hashes.piece);
        }
        ++checked;
    }
};

PieceVerifier::PieceVerifier(std::shared_ptr<const lt::torrent_info> torrent, std::string savePath,
                             std::shared_ptr<UncheckedClaims> claims, const lt::typed_bitfield<lt::piece_index_t>& claimed,
                             const lt::typed_bitfield<lt::piece_index_t>& found, FoundWhole foundWhole)
    : m_check(std::make_shared<Check>())
{
    m_check->torrent = std::move(torrent);
    m_check->claims = std::move(claims);
    m_check->foundWhole = std::move(foundWhole);
    const lt::torrent_info& info = *m_check->torrent;
    auto layout = std::make_shared<const PayloadLayout>(PayloadLayout{info.files(), std::move(savePath)});
    const bool v1 = info.info_hashes().has_v1();
    const auto in = [](const lt::typed_bitfield<lt::piece_index_t>& set, lt::piece_index_t piece) {
        return piece < set.end_index() && set[piece];
    };
    // In the order of the pieces, both kinds together: the files are read once, from start to end.
    for (const lt::piece_index_t piece : info.piece_range()) {
        const bool isClaim = in(claimed, piece);
        if (!isClaim && !in(found, piece))
            continue;
        ++(isClaim ? m_claimed : m_found);
        PieceHashJob job{layout, piece, v1, v1 ? 0 : info.files().blocks_in_piece2(piece), {}, !isClaim};
        if (isClaim)
            job.done = [check = m_check](PieceHashes hashes) { check->TakeClaim(hashes); };
        else
            job.done = [check = m_check](PieceHashes hashes) { check->TakeFound(std::move(hashes)); };
        m_hasher.Hash(std::move(job));
    }
}

PieceVerifier::~PieceVerifier()
{
    m_hasher.Stop();
}

bool PieceVerifier::Done() const
{
    return m_check->checked == m_claimed + m_found;
}

float PieceVerifier::Percent() const
{
    const int pieces = m_check->torrent->num_pieces();
    const int settled = pieces - m_claimed - m_found + m_check->checked;
    return pieces == 0 ? 100.0f : static_cast<float>(settled * 100 / pieces);
}

std::vector<lt::piece_index_t> PieceVerifier::Failed() const
{
    std::vector<lt::piece_index_t> failed;
    {
        const std::lock_guard lock(m_check->mutex);
        failed = m_check->failed;
    }
    std::sort(failed.begin(), failed.end()); // hashed on several threads, in no set order
    return failed;
}

std::vector<lt::piece_index_t> PieceVerifier::TakeNotWhole()
{
    const std::lock_guard lock(m_check->mutex);
    return std::exchange(m_check->notWhole, {});
}
