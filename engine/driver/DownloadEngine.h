#pragma once

#include "RunOutcome.h"
#include "host/EngineHost.h"
#include "persistence/ResumeSaver.h"
#include "status/PhaseResult.h"
#include "swarm/PieceOrder.h"
#include "swarm/RateLimits.h"
#include "swarm/SwarmContact.h"
#include "swarm/UplinkGuard.h"
#include "trust/PayloadTrust.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

class AlertQueue;

// The download engine's driver: one libtorrent session with the one torrent,
// driven on the host's thread by a poll loop and the host's m_state. Its
// phases are units of their own: the torrent's addition (TorrentAddition),
// the state files (ResumeSaver), what the payload is trusted for and its
// checks (PayloadTrust),
// keeping in touch with the swarm after a wake or a network change
// (SwarmContact), keeping the home line usable while uploading (UplinkGuard),
// the session's settings (SessionConfiguration), the status line
// (StatusLine) and the logs' lines (AlertLog).
class DownloadEngine {
public:
    DownloadEngine(EngineHost& host, std::span<const char> torrentBytes)
        : m_host(host), m_torrentBytes(torrentBytes), m_trust(host), m_resume(host, m_trust), m_contact(host), m_guard(host)
    {
    }

    // Runs the download from start-up to the way out. Does nothing unless
    // m_state is bt_default; leaves bt_default behind when the torrent could
    // not be added, bt_finish otherwise.
    void RunDownload();

    // How the last run ended.
    const RunOutcome& Outcome() const { return m_outcome; }

    // Logs one alert and acts on a finished torrent, a finished check, saved
    // resume data, the payload's flush, a failed resume save, a listen
    // socket opened or the session's counters; storage failures and corrupt
    // data reach the engine log.
    void HandleAlert(const lt::alert* alert);

    // Saves what the way out saves (the resume data, then the session state)
    // from inside one of the host's calls, when the process is about to end
    // without the run reaching its way out: the user's session ends. Waits at
    // most `wait` for libtorrent's answer. The interrupted pass may hold
    // alerts this frees: the host ends the process instead of returning to a
    // pass that was handling alerts. False when no download runs.
    bool SaveBeforeProcessEnd(std::chrono::milliseconds wait);

    // Whether a paused download may go on: the payload's paths are the
    // folder's own, and its volume has room for what it still needs; when
    // not, the status line says why. True when no download runs.
    bool RoomToContinue();

    // The user's requests from the window's menu. Like the start button's
    // they are taken up at the next pass of the loop, which alone reaches
    // the session.
    // Speed limits in force from then on and at every later start; without
    // them a start keeps the limits of the restored session state.
    void AskRateLimits(const RateLimits& limits);
    // The limits in force, or about to be once asked for.
    RateLimits LimitsInForce() const;
    // Puts them in force in the session; what they are.
    RateLimits PutLimitsInForce(lt::session& session);
    // Whether a check of the payload may be asked for now: the torrent is
    // downloading or seeding, not paused and not being checked.
    bool CanCheckPayload() const;
    // Checks the payload against the torrent: libtorrent checks every piece,
    // then fetches what is missing or wrong. A complete payload that needed
    // nothing is not called complete again.
    void AskPayloadCheck();

    // How often resume data is saved while the torrent downloads (when it changed).
    void SetResumeSaveInterval(std::chrono::seconds interval) { m_resume.SetInterval(interval); }

private:
    // What the way out needs of a run that has added its torrent.
    struct ActiveRun {
        lt::session& session;
        lt::torrent_handle handle;
        AlertQueue& alerts;
        std::string sessionStatePath;
    };

    // Runs one phase of the run; an exception it raises is logged and makes
    // the run a failure. False when it raised one.
    bool Guarded(const std::function<void()>& phase);
    void FailStart(Refusal refusal);
    void PollLoop(lt::session& session, const lt::torrent_handle& handle, AlertQueue& alerts);
    // The steps of one pass of the loop, in their order.
    // Rests until the pass is due; a rest far longer than asked was a sleep.
    void RestUntilNextPass();
    // Takes the user's requests and pauses or continues the session; false
    // when it is paused, which ends the pass.
    bool TakeRequests(lt::session& session, const lt::torrent_handle& handle);
    // Keeps in touch with the swarm, guards the uplink, saves the resume file when due.
    void TendTorrent(lt::session& session, const lt::torrent_handle& handle);
    void TakeAlerts(const lt::torrent_handle& handle, AlertQueue& alerts);
    // Does what the trust in the payload asks now: complete the download, or
    // check it in full.
    void SettlePayload(const lt::torrent_handle& handle);
    // Takes the resume files written since the last pass.
    void TakeFinishedSaves(const lt::torrent_handle& handle);
    // Shows the status line, at most once per pass interval.
    void Report(const lt::torrent_handle& handle);

    void TakeUserRequests(lt::session& session, const lt::torrent_handle& handle);
    // Follows the torrent turning finished or seeding; true when it did.
    bool FollowTorrentState(const lt::torrent_handle& handle);
    void CheckInFull(const lt::torrent_handle& handle, bool asked);
    void CheckDone(const lt::torrent_handle& handle);
    void CheckEnded(bool missing);
    // Shows the torrent's status; false when there is none to show yet.
    bool UpdateStatus(const lt::torrent_handle& handle);
    void CompleteDownload(const lt::torrent_handle& handle);
    // A flush of the payload failed: the torrent stops writing, the status
    // line tells the storage error, until the user continues.
    void StopWritingWhenPayloadLost(const lt::torrent_handle& handle);
    void ShutDownEngine(const ActiveRun& run, std::chrono::milliseconds resumeDataWait);

    EngineHost& m_host;
    std::span<const char> m_torrentBytes;
    RunOutcome m_outcome;
    PayloadTrust m_trust;
    ResumeSaver m_resume;
    SwarmContact m_contact;
    UplinkGuard m_guard;
    PieceOrder m_pieceOrder;
    const ActiveRun* m_run = nullptr; // while the torrent is in the session

    // What the status line shows.
    std::int64_t m_totalSize = 0;
    std::string m_lastFileError; // the system's message for the last failed file access
    std::chrono::steady_clock::time_point m_nextStatusUpdate;
    std::optional<lt::torrent_status::state_t> m_torrentState; // at the last status, while a run is active

    // The user's requests from the menu, and the speed limits.
    std::optional<RateLimits> m_rateLimits; // asked for
    bool m_rateLimitsAsked = false;         // and not yet in force
    RateLimits m_restoredLimits;            // the session's when the user asked for none
    bool m_payloadCheckAsked = false;
};
