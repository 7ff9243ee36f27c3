#pragma once

#include <libtorrent/fwd.hpp>

#include <chrono>
#include <optional>

// Asks for the pieces in the installer's order while every connected peer is
// a seed (or none is connected yet), and rarest first as soon as a peer that
// is itself downloading connects.
//
// From seeds alone every piece is as easy to get as any other, and rarest
// first then picks some at random all over the files, which the system
// writes back beside the ones in order: on a hard disk (BENCHMARKS.md, "A
// player's hard disk") a 10 GiB installer took 85.7 s to download until on
// disk, and 82.1 s in order. Once another downloader is connected, the pieces
// that few peers have are what lets the swarm trade, and rarest first comes
// back.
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
