#pragma once

#include "PayloadStamp.h"

#include <libtorrent/add_torrent_params.hpp>

#include <map>

// What the run's resume files vouch for, and how each one does.

// How a resume file vouches for the payload it counts.
enum class Vouching {
    // libtorrent wrote to the payload since the last stamp: a new one, taken
    // once the payload has reached the disk.
    FreshStamp,
    // Nothing was written since the stamp the job carries: a change the stamp
    // does not match was made by another program, and the next start checks.
    KeptStamp,
    // The run lost a flush of the payload: no stamp, so the next start checks.
    NoStamp,
};

// What the run's resume files vouch for. The stamp a resume file carries moves
// only with libtorrent's own writes: while the torrent writes nothing
// (seeding, paused, checking) each file keeps the stamp of the payload's last
// known content, so a change another program makes meanwhile shows at the
// next start, which then checks what the file claims. A change another
// program writes into a file while libtorrent writes too is taken into the
// next stamp: the stamp cannot tell the two apart (a file replaced or removed
// meanwhile is another matter: WrittenFiles sees it). Pieces taken on trust
// and still being checked are vouched for by no file until the check has
// passed. PayloadTrust decides on what this measures.
class PayloadVouching {
public:
    // The start: the payload as it is now, and the resume data the torrent
    // is added with, whose pieces are still to be checked unless `verified`.
    void Start(PayloadStamp now, const lt::add_torrent_params& added, bool verified);
    // The pieces taken on trust at the start have been checked.
    void Verified() { m_unverified = false; }

    // The torrent has checked what it was given and holds `pieces`: after a
    // check of the files, that is the content the start's stamp saw.
    void Checked(const lt::typed_bitfield<lt::piece_index_t>& pieces) { m_vouched.pieces = pieces; }

    // How the resume file about to be written with `resume` vouches.
    Vouching Prepare(const lt::add_torrent_params& resume);
    // The stamp a file that keeps it carries.
    const PayloadStamp& KeptStamp() const { return m_vouched.stamp; }
    // The prepared file was written, with this stamp.
    void Written(const PayloadStamp& stamp);

    // A flush of the payload failed: pages of pieces libtorrent counts may be
    // gone, so no later file of this run vouches for the payload.
    void Lose() { m_lost = true; }

private:
    // The payload's stamp and what libtorrent had written by then: its pieces
    // and the blocks of unfinished ones.
    struct Content {
        PayloadStamp stamp;
        lt::typed_bitfield<lt::piece_index_t> pieces;
        std::map<lt::piece_index_t, lt::bitfield> blocks;
    };

    Content m_vouched;
    Content m_prepared;
    bool m_unverified = false;
    bool m_lost = false;
};
