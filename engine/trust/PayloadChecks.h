#pragma once

#include "PieceVerifier.h"
#include "host/EngineHost.h"

#include <libtorrent/torrent_handle.hpp>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What a run checks of the payload beside libtorrent's hashing of each piece
// it downloads: the pieces a resume file claimed without vouching for them
// (a crash after libtorrent wrote more, a payload another program changed),
// checked while the torrent downloads, and checks of every piece (after a
// claimed piece failed, or at the user's asking). The download is complete
// for the user only once the claims are checked; a check of a complete
// payload that finds nothing missing does not complete it again.
class PayloadChecks {
public:
    explicit PayloadChecks(EngineHost& host) : m_host(host) {}

    // A run begins; `claims` checks what its resume file claims, none when
    // the file vouched for the payload, and `unchecked` are those no peer gets.
    void StartRun(std::unique_ptr<PieceVerifier> claims, std::shared_ptr<UncheckedClaims> unchecked);
    // The run ends: claims not yet checked stay unvouched for, and the next
    // start checks them.
    void EndRun() { m_claims.reset(); }

    bool ClaimsUnchecked() const { return m_claims != nullptr; }
    // How far the claims' check is, as a check of the files would show it.
    float ClaimsPercent() const { return m_claims->Percent(); }

    // libtorrent called the download finished: true when it is complete for
    // the user now.
    bool CompletesNow();

    // What came of the claims' check once it has ended: none while it runs.
    enum class Claims {
        Whole,       // every claimed piece matched
        WholeAtLast, // and the completion held for them comes now
        Corrupt,     // a piece did not: every piece is to be checked
    };
    std::optional<Claims> SettleClaims();
    // The claimed pieces the check found corrupt.
    const std::vector<lt::piece_index_t>& CorruptClaims() const { return m_corruptClaims; }

    // Checks every piece of the payload: libtorrent checks them all, then
    // fetches what is missing or wrong. `asked` when the user asked for it.
    void CheckInFull(const lt::torrent_handle& handle, bool asked);
    bool CheckInFullUnderway() const { return m_checkInFull; }
    // The torrent has checked its files: true when that ended a check in full,
    // after which libtorrent has only the pieces it checked itself.
    bool TakeCheckInFullEnd();
    // A check ended with pieces missing: the download goes on until it is
    // complete again, and then it is.
    void MissingFound() { m_checkOfComplete = false; }

private:
    EngineHost& m_host;
    std::unique_ptr<PieceVerifier> m_claims;
    std::shared_ptr<UncheckedClaims> m_unchecked;
    std::vector<lt::piece_index_t> m_corruptClaims;
    bool m_completionHeld = false; // libtorrent called the download finished before the claims were checked
    bool m_checkInFull = false;    // asked for and not yet ended
    bool m_checkOfComplete = false; // the user's check began on a complete payload, and nothing is missing yet
};
