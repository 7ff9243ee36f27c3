#include "PieceVerifier.h"

#include <libtorrent/hasher.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

namespace {

constexpr int kBlockSize = 16 * 1024; // the leaves of a v2 hash tree
// How long a close waits for a read of the check that does not return.
constexpr auto kStopPatience = std::chrono::seconds(5);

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
    std::atomic<int> checked{0};
    mutable std::mutex failedMutex;
    std::vector<lt::piece_index_t> failed;

    // SHA-1 where the torrent has v1 hashes, else its v2 tree.
    void Take(const PieceHashes& hashes)
    {
        const bool matches = !hashes.error
            && (torrent->info_hashes().has_v1() ? hashes.v1 == torrent->hash_for_piece(hashes.piece)
                                                : MatchesV2(*torrent, hashes.piece, hashes.blocks));
        if (matches) {
            claims->Passed(hashes.piece);
        } else {
            const std::lock_guard lock(failedMutex);
            failed.push_back(hashes.piece);
        }
        ++checked;
    }
};

PieceVerifier::PieceVerifier(std::shared_ptr<const lt::torrent_info> torrent, std::string savePath,
                             std::shared_ptr<UncheckedClaims> claims, const lt::typed_bitfield<lt::piece_index_t>& claimed)
    : m_check(std::make_shared<Check>())
{
    m_check->torrent = std::move(torrent);
    m_check->claims = std::move(claims);
    const lt::torrent_info& info = *m_check->torrent;
    auto layout = std::make_shared<const PayloadLayout>(PayloadLayout{info.files(), std::move(savePath)});
    const bool v1 = info.info_hashes().has_v1();
    for (const lt::piece_index_t piece : info.piece_range()) {
        if (piece >= claimed.end_index() || !claimed[piece])
            continue;
        ++m_claimed;
        m_hasher.Hash({layout, piece, v1, v1 ? 0 : info.files().blocks_in_piece2(piece),
                       [check = m_check](PieceHashes hashes) { check->Take(hashes); }});
    }
}

PieceVerifier::~PieceVerifier()
{
    m_hasher.Stop(kStopPatience);
}

bool PieceVerifier::Done() const
{
    return m_check->checked == m_claimed;
}

float PieceVerifier::Percent() const
{
    const int pieces = m_check->torrent->num_pieces();
    const int settled = pieces - m_claimed + m_check->checked;
    return pieces == 0 ? 100.0f : static_cast<float>(settled * 100 / pieces);
}

std::vector<lt::piece_index_t> PieceVerifier::Failed() const
{
    std::vector<lt::piece_index_t> failed;
    {
        const std::lock_guard lock(m_check->failedMutex);
        failed = m_check->failed;
    }
    std::sort(failed.begin(), failed.end()); // hashed on several threads, in no set order
    return failed;
}
