#include "PayloadChecks.h"

#include <libtorrent/torrent_status.hpp>

#include <string>
#include <utility>
#include <vector>

void PayloadChecks::StartRun(std::unique_ptr<PieceVerifier> claims, std::shared_ptr<UncheckedClaims> unchecked)
{
    m_claims = std::move(claims);
    m_unchecked = std::move(unchecked);
    m_completionHeld = false;
    m_checkInFull = false;
    m_checkOfComplete = false;
    m_corruptClaims.clear();
}

bool PayloadChecks::CompletesNow()
{
    if (ClaimsUnchecked()) {
        m_completionHeld = true;
        return false;
    }
    return !std::exchange(m_checkOfComplete, false);
}

// Every claimed piece matched: the completion held for the check comes now. A
// piece that did not is not the only one that may be wrong: libtorrent checks
// the whole payload and fetches again what is missing.
std::optional<PayloadChecks::Claims> PayloadChecks::SettleClaims()
{
    if (!m_claims || !m_claims->Done())
        return std::nullopt;
    const std::vector<lt::piece_index_t> failed = m_claims->Failed();
    const int claimed = m_claims->Claimed();
    m_claims.reset();
    if (failed.empty()) {
        m_host.AppendEngineLogA("the " + std::to_string(claimed) + " pieces the resume file claimed are whole");
        return std::exchange(m_completionHeld, false) ? Claims::WholeAtLast : Claims::Whole;
    }
    m_host.AppendEngineLogA("corrupt data in " + std::to_string(failed.size()) + " of the " + std::to_string(claimed)
                            + " pieces the resume file claimed: checking the payload in full");
    m_corruptClaims = failed;
    return Claims::Corrupt;
}

void PayloadChecks::CheckInFull(const lt::torrent_handle& handle, bool asked)
{
    if (asked) {
        m_host.AppendEngineLogA("checking the payload in full, as the user asked");
        m_checkOfComplete = handle.status(lt::status_flags_t{}).is_finished;
    }
    // The check in full covers what a check of claimed pieces would.
    m_claims.reset();
    m_completionHeld = false;
    m_checkInFull = true;
    handle.force_recheck();
}

bool PayloadChecks::TakeCheckInFullEnd()
{
    if (!std::exchange(m_checkInFull, false))
        return false;
    if (m_unchecked)
        m_unchecked->Release();
    return true;
}
