#pragma once

#include "PieceHasher.h"
#include "UncheckedClaims.h"

#include <libtorrent/bitfield.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/units.hpp>

#include <memory>
#include <string>
#include <vector>

// Checks the pieces a resume file claims against the torrent's hashes while
// the download goes on, reading the payload's files in order with
// PieceHasher. A start whose resume file no longer vouches for the
// payload (a crash after libtorrent wrote more, a payload changed by another
// program) then need not check every file before it downloads again:
// libtorrent never writes to a piece it has, so the claimed pieces are still
// there unless something else changed them. Each piece that passes may be
// sent to other peers from then on (UncheckedClaims); the download is called
// complete only once all are checked.
class PieceVerifier {
public:
    // `torrent` must still hold its v2 piece layers (a torrent added to a
    // session gives them up): a copy made before the addition.
    PieceVerifier(std::shared_ptr<const lt::torrent_info> torrent, std::string savePath,
                  std::shared_ptr<UncheckedClaims> claims, const lt::typed_bitfield<lt::piece_index_t>& claimed);
    // Stops the check within the read under way. A read that stalls (a
    // sleeping disk, a network share gone) is waited for no longer than a
    // few seconds: the check's reader then ends on its own once it returns.
    ~PieceVerifier();
    PieceVerifier(const PieceVerifier&) = delete;
    PieceVerifier& operator=(const PieceVerifier&) = delete;

    bool Done() const;
    // Of all the torrent's pieces, those not claimed or already checked: the
    // check's progress, as a whole check of the files would show it.
    float Percent() const;
    // The claimed pieces that do not match their hashes; final once Done.
    std::vector<lt::piece_index_t> Failed() const;
    int Claimed() const { return m_claimed; }

private:
    struct Check;
    std::shared_ptr<Check> m_check;
    int m_claimed = 0;
    PieceHasher m_hasher;
};
