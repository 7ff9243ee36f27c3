#include "PayloadVouching.h"

#include <algorithm>
#include <utility>

namespace {

// libtorrent's bitfields have no comparison of their own.
bool SameBits(const lt::bitfield& a, const lt::bitfield& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool SameBlocks(const std::map<lt::piece_index_t, lt::bitfield>& a, const std::map<lt::piece_index_t, lt::bitfield>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first && SameBits(x.second, y.second); });
}

// The blocks resume data counts in pieces it does not count whole: libtorrent
// may still list a piece it has among the unfinished ones.
std::map<lt::piece_index_t, lt::bitfield> BlocksOfMissingPieces(const lt::add_torrent_params& resume)
{
    std::map<lt::piece_index_t, lt::bitfield> blocks;
    for (const auto& [piece, written] : resume.unfinished_pieces)
        if (piece >= resume.have_pieces.end_index() || !resume.have_pieces[piece])
            blocks.emplace(piece, written);
    return blocks;
}

} // namespace

void PayloadVouching::Start(PayloadStamp now, const lt::add_torrent_params& added, bool verified)
{
    m_vouched = {std::move(now), added.have_pieces, BlocksOfMissingPieces(added)};
    m_unverified = !verified;
    m_lost = false;
}

Vouching PayloadVouching::Prepare(const lt::add_torrent_params& resume)
{
    if (m_lost || m_unverified)
        return Vouching::NoStamp;
    // libtorrent writes only blocks it then counts, in unfinished pieces or
    // whole ones: resume data that counts what the last stamp's did is of a
    // payload libtorrent has not written to since. (A block written again
    // after a failed piece goes unseen: the stamp is then kept, and the next
    // start checks what is claimed, which costs time, never trust. The count
    // of bytes received could see it, but lags behind the writes and would
    // then take a new stamp for a change of another program's.)
    m_prepared = {{}, resume.have_pieces, BlocksOfMissingPieces(resume)};
    const bool written = !SameBits(m_prepared.pieces, m_vouched.pieces) || !SameBlocks(m_prepared.blocks, m_vouched.blocks);
    return written ? Vouching::FreshStamp : Vouching::KeptStamp;
}

void PayloadVouching::Written(const PayloadStamp& stamp)
{
    m_vouched = std::move(m_prepared);
    m_vouched.stamp = stamp;
}
