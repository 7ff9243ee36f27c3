#include "PieceOrder.h"

#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

bool WantsPiecesInOrder(int connectedPeers, int connectedSeeds, bool finished)
{
    // No peer yet counts as seeds alone: the first pieces are asked for as
    // soon as the first peer connects, before the next look.
    return !finished && connectedSeeds == connectedPeers;
}

void PieceOrder::Tick(const lt::torrent_handle& handle)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLook)
        return;
    m_nextLook = now + std::chrono::seconds(1);
    const lt::torrent_status status = handle.status(lt::status_flags_t{});
    const bool inOrder = WantsPiecesInOrder(status.num_peers, status.num_seeds, status.is_finished);
    if (m_inOrder == inOrder)
        return;
    if (inOrder)
        handle.set_flags(lt::torrent_flags::sequential_download);
    else
        handle.unset_flags(lt::torrent_flags::sequential_download);
    m_inOrder = inOrder;
}
