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

} // namespace

void PayloadVouching::Start(PayloadStamp now, const lt::add_torrent_params& added, bool verified)
{
    m_vouched = {std::move(now), added.total_downloaded, added.have_pieces, added.unfinished_pieces};
    m_unverified = !verified;
    m_lost = false;
}

Vouching PayloadVouching::Prepare(const lt::add_torrent_params& resume, std::int64_t received)
{
    if (m_lost || m_unverified)
        return Vouching::NoStamp;
    // Every write of libtorrent's is of payload it received, and shows as a
    // block or piece more; either alone can miss a write (a piece fetched
    // again after a failed hash; the last moment's bytes before a pause).
    const bool written = received != m_vouched.received || !SameBits(resume.have_pieces, m_vouched.pieces)
        || !SameBlocks(resume.unfinished_pieces, m_vouched.blocks);
    m_prepared = {{}, received, resume.have_pieces, resume.unfinished_pieces};
    return written ? Vouching::FreshStamp : Vouching::KeptStamp;
}

void PayloadVouching::Written(const PayloadStamp& stamp)
{
    m_vouched = std::move(m_prepared);
    m_vouched.stamp = stamp;
}
