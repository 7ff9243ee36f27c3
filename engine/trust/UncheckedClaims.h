#pragma once

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/bitfield.hpp>
#include <libtorrent/units.hpp>

#include <atomic>
#include <memory>
#include <vector>

// The pieces a resume file claimed and the claims' check has not yet passed.
// libtorrent takes the claims as pieces it has, so that the download goes on
// at once, and would send them to any peer that asks; a claim spoilt by
// another program would then reach the swarm (and earn our copy a ban from
// the peers that got it). So no byte of an unchecked claim leaves: the
// torrent's peers turn down every request for one. A peer that speaks the fast
// extension (BEP 6) is told so within a second, and asks another; one that
// does not is left waiting, as a choked peer is.
class UncheckedClaims {
public:
    explicit UncheckedClaims(const lt::typed_bitfield<lt::piece_index_t>& claimed);

    // Any thread.
    bool Unchecked(lt::piece_index_t piece) const;
    // The check passed the piece: it may be sent.
    void Passed(lt::piece_index_t piece);
    // libtorrent has checked every piece itself since: what it has is sent again.
    void Release() { m_released = true; }
    // A request for one was turned down; how many were.
    void TurnedDown() { ++m_turnedDown; }
    long long TurnedDownCount() const { return m_turnedDown; }

private:
    std::vector<std::atomic<bool>> m_unchecked;
    std::atomic<bool> m_released{false};
    std::atomic<long long> m_turnedDown{0};
};

// Makes the torrent added with `params` turn down requests for `claims` that
// are still unchecked.
void GuardTorrent(lt::add_torrent_params& params, std::shared_ptr<UncheckedClaims> claims);
