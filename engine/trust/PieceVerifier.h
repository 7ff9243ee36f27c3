#pragma once

#include "PieceHasher.h"
#include "UncheckedClaims.h"

#include <libtorrent/bitfield.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/units.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Checks the pieces a resume file claims against the torrent's hashes while
// the download goes on, and the pieces it does not claim that are on the disk
// all the same, reading the payload's files in order with PieceHasher. A
// start whose resume file no longer vouches for the payload (a crash after
// libtorrent wrote more, a payload changed by another program) then need not
// check every file before it downloads again: libtorrent never writes to a
// piece it has, so the claimed pieces are still there unless something else
// changed them, and what it wrote after the last resume file is found again
// instead of fetched. Each claimed piece that passes may be sent to other
// peers from then on (UncheckedClaims); each found piece that passes is handed
// over with its bytes.
class PieceVerifier {
public:
    // A found piece passed: its bytes, for libtorrent to take. Called on a
    // hashing thread.
    using FoundWhole = std::function<void(lt::piece_index_t, std::vector<char>)>;

    // `torrent` must still hold its v2 piece layers (a torrent added to a
    // session gives them up): a copy made before the addition.
    PieceVerifier(std::shared_ptr<const lt::torrent_info> torrent, std::string savePath,
                  std::shared_ptr<UncheckedClaims> claims, const lt::typed_bitfield<lt::piece_index_t>& claimed,
                  const lt::typed_bitfield<lt::piece_index_t>& found, FoundWhole foundWhole);
    // Stops the check within the read under way. A read that stalls (a
    // sleeping disk, a network share gone) is waited for no longer than a
    // few seconds: the check's reader then ends on its own once it returns.
    ~PieceVerifier();
    PieceVerifier(const PieceVerifier&) = delete;
    PieceVerifier& operator=(const PieceVerifier&) = delete;

    bool Done() const;
    // Of all the torrent's pieces, those not to check or already checked: the
    // check's progress, as a whole check of the files would show it.
    float Percent() const;
    // The claimed pieces that do not match their hashes; final once Done.
    std::vector<lt::piece_index_t> Failed() const;
    int Claimed() const { return m_claimed; }
    int Found() const { return m_found; }
    // The found pieces that did not pass since the last call: they are to be
    // downloaded after all.
    std::vector<lt::piece_index_t> TakeNotWhole();

private:
    struct Check;
    std::shared_ptr<Check> m_check;
    int m_claimed = 0;
    int m_found = 0;
    PieceHasher m_hasher;
};
