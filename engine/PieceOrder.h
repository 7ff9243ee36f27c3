#pragma once

#include <libtorrent/fwd.hpp>

#include <chrono>
#include <optional>

// Asks for the pieces in the installer's order while every connected peer is
// a seed, and rarest first as soon as a peer that is itself downloading
// connects.
//
// From seeds alone every piece is as easy to get as any other, and rarest
// first then means at random: the pieces land all over the files, and a hard
// disk writes them back in short runs (650 KiB a write against 830 in order,
// 10 % longer to download a large installer through its 200 operations a
// second). Once another downloader is connected, the pieces that few peers
// have are what lets the swarm trade, and rarest first comes back.
bool WantsPiecesInOrder(int connectedPeers, int connectedSeeds, bool finished);

class PieceOrder {
public:
    // Once a pass: looks at the torrent's peers once a second and changes its
    // order when the peers call for the other.
    void Tick(const lt::torrent_handle& handle);

private:
    std::chrono::steady_clock::time_point m_nextLook;
    std::optional<bool> m_inOrder; // as last set; unknown before the first look
};
