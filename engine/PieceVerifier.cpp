#include "PieceVerifier.h"

#include <Utf8Path.h>

#include <libtorrent/hasher.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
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

// The v2 hash of `piece` (its bytes in `data`): a node of its file's piece
// layer, or the file's root when the file is no longer than a piece.
bool MatchesV2(const lt::torrent_info& torrent, lt::piece_index_t piece, const std::vector<char>& data)
{
    const lt::file_storage& files = torrent.files();
    const lt::file_index_t file = files.file_index_at_piece(piece);
    std::vector<lt::sha256_hash> leaves;
    for (std::size_t offset = 0; offset < data.size(); offset += kBlockSize)
        leaves.push_back(lt::hasher256(data.data() + offset,
                                       static_cast<int>(std::min<std::size_t>(kBlockSize, data.size() - offset)))
                             .final());
    if (files.file_size(file) <= torrent.piece_length())
        return MerkleRoot(std::move(leaves), PowerOfTwoAtLeast(leaves.size())) == files.root(file);
    const std::size_t blocksPerPiece = static_cast<std::size_t>(torrent.piece_length() / kBlockSize);
    const lt::span<const char> layer = torrent.piece_layer(file);
    const auto node = static_cast<std::size_t>(static_cast<int>(piece) - static_cast<int>(files.piece_index_at_file(file)))
        * lt::sha256_hash::size();
    if (layer.size() < static_cast<std::ptrdiff_t>(node + lt::sha256_hash::size()))
        return false;
    return MerkleRoot(std::move(leaves), blocksPerPiece) == lt::sha256_hash(layer.data() + node);
}

} // namespace

PieceVerifier::PieceVerifier(std::shared_ptr<const lt::torrent_info> torrent, std::string savePath,
                             const lt::typed_bitfield<lt::piece_index_t>& claimed)
    : m_torrent(std::move(torrent)), m_savePath(std::move(savePath))
{
    for (const lt::piece_index_t piece : m_torrent->piece_range())
        if (piece < claimed.end_index() && claimed[piece])
            m_claimed.push_back(piece);
    m_thread = std::thread([this] { Run(); });
}

PieceVerifier::~PieceVerifier()
{
    m_stop = true;
    m_thread.join();
}

float PieceVerifier::Percent() const
{
    const int pieces = m_torrent->num_pieces();
    const int settled = pieces - Claimed() + m_checked;
    return pieces == 0 ? 100.0f : static_cast<float>(settled * 100 / pieces);
}

std::vector<lt::piece_index_t> PieceVerifier::Failed() const
{
    const std::lock_guard lock(m_failedMutex);
    return m_failed;
}

void PieceVerifier::Run()
{
    std::vector<char> buffer;
    for (const lt::piece_index_t piece : m_claimed) {
        if (m_stop)
            return;
        if (!Matches(piece, buffer)) {
            const std::lock_guard lock(m_failedMutex);
            m_failed.push_back(piece);
        }
        ++m_checked;
    }
    m_done = true;
}

// Reads the piece from its files (zeroes for the padding between files) and
// compares it with the torrent's hash: SHA-1 where the torrent has v1 hashes,
// else its v2 tree.
bool PieceVerifier::Matches(lt::piece_index_t piece, std::vector<char>& buffer)
{
    const lt::file_storage& files = m_torrent->files();
    const int size = m_torrent->piece_size(piece);
    buffer.assign(static_cast<std::size_t>(size), '\0');
    std::size_t at = 0;
    for (const lt::file_slice& slice : files.map_block(piece, 0, size)) {
        if (!files.pad_file_at(slice.file_index)) {
            std::ifstream file(PathFromUtf8(files.file_path(slice.file_index, m_savePath)), std::ios::binary);
            file.seekg(slice.offset);
            if (!file.read(buffer.data() + at, slice.size))
                return false;
        }
        at += static_cast<std::size_t>(slice.size);
    }
    if (m_torrent->info_hashes().has_v1())
        return lt::hasher(buffer.data(), size).final() == m_torrent->hash_for_piece(piece);
    return MatchesV2(*m_torrent, piece, buffer);
}
