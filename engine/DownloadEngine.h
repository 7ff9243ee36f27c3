#pragma once

#include "EngineHost.h"
#include "PayloadVouching.h"
#include "PieceVerifier.h"
#include "RateLimits.h"
#include "ResumeRequests.h"
#include "ResumeWriter.h"
#include "RunOutcome.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class AlertQueue;

// Name of libtorrent's torrent state number, "" for numbers it does not have.
std::string TorrentStateName(int state);

// The download engine: one libtorrent session with the one torrent, driven on
// the host's thread by a poll loop and the host's m_state.
class DownloadEngine {
public:
    DownloadEngine(EngineHost& host, std::span<const char> torrentBytes)
        : m_host(host), m_torrentBytes(torrentBytes) {}

    // Runs the download from start-up to the way out. Does nothing unless
    // m_state is bt_default; leaves bt_default behind when the torrent could
    // not be added, bt_finish otherwise.
    void RunDownload();

    // How the last run ended.
    const RunOutcome& Outcome() const { return m_outcome; }

    // Logs one alert and acts on a finished torrent, a finished check, saved
    // resume data, the payload's flush or a failed resume save; storage
    // failures and corrupt data reach the engine log.
    void HandleAlert(const lt::alert* alert);

    // Saves what the way out saves (the resume data, then the session state)
    // from inside one of the host's calls, when the process is about to end
    // without the run reaching its way out: the user's session ends. Waits at
    // most `wait` for libtorrent's answer. The interrupted pass may hold
    // alerts this frees: the host ends the process instead of returning to a
    // pass that was handling alerts. False when no download runs.
    bool SaveBeforeProcessEnd(std::chrono::milliseconds wait);

    // Whether the payload's volume has room for what it still needs, before a
    // paused download goes on; when not, the status line says so. True when
    // no download runs.
    bool RoomToContinue();

    // The user's requests from the window's menu. Like the start button's
    // they are taken up at the next pass of the loop, which alone reaches
    // the session.
    // Speed limits in force from then on and at every later start; without
    // them a start keeps the limits of the restored session state.
    void AskRateLimits(const RateLimits& limits);
    // The limits in force, or about to be once asked for.
    RateLimits LimitsInForce() const;
    // Whether a check of the payload may be asked for now: the torrent is
    // downloading or seeding, not paused and not being checked.
    bool CanCheckPayload() const;
    // Checks the payload against the torrent: libtorrent checks every piece,
    // then fetches what is missing or wrong. A complete payload that needed
    // nothing is not called complete again.
    void AskPayloadCheck();

    // How often resume data is saved while the torrent downloads (when it changed).
    void SetResumeSaveInterval(std::chrono::seconds interval) { m_resumeSaveInterval = interval; }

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
    void FailStart(std::string status);
    std::optional<lt::torrent_handle> AddEmbeddedTorrent(lt::session& session, const std::string& save_path_str);
    std::optional<std::string> ShortOfRoom(const lt::file_storage& files, const std::string& savePath,
                                           std::string_view pattern);
    bool VouchForPayload(const lt::add_torrent_params& params, const std::optional<PayloadStamp>& stamp,
                         const lt::torrent_info& torrent, const std::string& savePath);
    void PollLoop(lt::session& session, const lt::torrent_handle& handle, AlertQueue& alerts);
    void TakeUserRequests(lt::session& session, const lt::torrent_handle& handle);
    void CheckPayload(const lt::torrent_handle& handle);
    void TakeAlerts(const lt::torrent_handle& handle, AlertQueue& alerts);
    // Follows the torrent turning finished or seeding; true when it did.
    bool FollowTorrentState(const lt::torrent_handle& handle);
    // The claimed pieces' check has ended: complete the download, or check in full.
    void SettleClaims(const lt::torrent_handle& handle);
    bool ClaimsUnchecked() const { return m_claimsCheck != nullptr; }
    // Shows the torrent's status; false when there is none to show yet.
    bool UpdateStatus(const lt::torrent_handle& handle);
    void CompleteDownload(const lt::torrent_handle& handle);
    void LogTrouble(const lt::alert* alert);
    void ShutDownEngine(const ActiveRun& run, std::chrono::milliseconds resumeDataWait);
    void SaveResumeData(const lt::torrent_handle& handle, AlertQueue& alerts, std::chrono::milliseconds wait);
    void SaveResumeDataWhenDue(const lt::torrent_handle& handle);
    void RequestResumeData(const lt::torrent_handle& handle);
    void NoteCheckDone(const lt::torrent_handle& handle);
    void CheckEnded(bool missing);
    bool ResumeSaveUnderway() const;
    // True when the answer was to the last request made.
    bool TakeResumeData(const lt::save_resume_data_alert& resume);
    std::optional<lt::add_torrent_params> Writable(const lt::add_torrent_params& resume);
    void PayloadFlushed(const lt::torrent_handle& handle);
    void StartResumeWrite(const lt::torrent_handle& handle, lt::add_torrent_params resume);
    void CollectResumeWrite();
    void FinishResumeWrite();
    void NoteResumeWrite(const ResumeWriteResult& result);
    void SaveStateFile(const std::string& path, const std::vector<char>& content);

    EngineHost& m_host;
    std::span<const char> m_torrentBytes;
    std::int64_t m_totalSize = 0;
    std::string m_lastFileError; // the system's message for the last failed file access
    std::chrono::seconds m_resumeSaveInterval{60};
    std::chrono::steady_clock::time_point m_lastResumeSave;
    std::chrono::steady_clock::time_point m_nextStatusUpdate;
    RunOutcome m_outcome;
    // Pieces the torrent had once it had checked what it was given (its resume
    // data, or the files themselves); unknown until then.
    std::optional<std::int64_t> m_piecesAccepted;
    ResumeRequests m_resumeRequests;
    PayloadVouching m_vouching;
    // Checks the pieces a resume file that no longer vouches claims, while
    // the torrent downloads; none when there are none to check.
    std::unique_ptr<PieceVerifier> m_claimsCheck;
    bool m_completionHeld = false; // libtorrent called the download finished before that check ended
    bool m_recheckAsked = false;   // a check in full was asked for and has not ended
    // The speed limits the user asked for, and whether the session has them yet.
    std::optional<RateLimits> m_rateLimits;
    bool m_rateLimitsAsked = false;
    RateLimits m_restoredLimits; // the session's when the user asked for none
    bool m_payloadCheckAsked = false;
    // The user's check began on a complete payload and has found nothing missing yet.
    bool m_checkOfComplete = false;
    // The torrent's state at the last status, while a run is active.
    std::optional<lt::torrent_status::state_t> m_torrentState;
    ResumeWriter m_resumeWriter;
    bool m_resumeSaveFailed = false; // the next periodic save tries again
    const ActiveRun* m_run = nullptr; // while the torrent is in the session
};
