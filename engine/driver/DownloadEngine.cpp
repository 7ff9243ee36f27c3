#include "DownloadEngine.h"

#include "DiskRoom.h"
#include <ErrorText.h>
#include <FolderLock.h>
#include <QuitSignals.h>
#include "TorrentAddition.h"
#include "TorrentSource.h"
#include <WholeFile.h>
#include "status/AlertLog.h"
#include "status/AlertQueue.h"
#include "status/EngineTexts.h"
#include "status/Formatters.h"
#include "status/StatusLine.h"
#include "status/TorrentName.h"
#include "swarm/SessionConfiguration.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>

#include <chrono>
#include <utility>

namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(100);
// How long the way out waits for the resume data: a slow disk may hold up the
// answer, and the close of the window may wait that long.
constexpr auto kResumeDataWait = std::chrono::seconds(30);
// How long the way out waits for the session state file on a disk that does
// not answer, when the resume data's wait is spent.
constexpr auto kStateFileWait = std::chrono::seconds(5);

// Clears a pointer when it goes out of scope, however the scope is left.
template <class T>
struct ClearedOnExit {
    T*& pointer;
    ~ClearedOnExit() { pointer = nullptr; }
};

bool KeepsPolling(BtState state)
{
    return state == bt_running || state == bt_finish || state == bt_pause || state == bt_seeding;
}

} // namespace

void DownloadEngine::RunDownload()
{
    if (m_host.m_state != bt_default)
        return;
    m_outcome = {};
    m_payloadCheckAsked = false;
    m_torrentState.reset();
    m_host.ShowStatus({std::string(kStartingStatus), 0.0f});
    m_host.PumpMessage();

    bool started = false;
    Guarded([&] {
        const std::string save_path_str = m_host.SavePathText();
        const std::string SessionStatePath = save_path_str + "/download.ses_state";

        // Another copy of the program downloading into the same folder would
        // overwrite this one's payload and state files: leave the folder to it.
        const FolderLock folderLock(save_path_str);
        if (folderLock.InUse()) {
            m_host.AppendEngineLogA("the save folder is in use by another copy of the program: " + save_path_str);
            FailStart({std::string(kFolderInUseStatus)});
            return;
        }
        // A folder that cannot be locked (on a file system without locks, or
        // one that cannot be opened) is downloaded into unguarded, as before
        // there was a lock: what cannot be written there is a storage error.
        if (!folderLock.Held())
            m_host.AppendEngineLogA("the save folder could not be locked: " + save_path_str + ": "
                                    + ErrorText(folderLock.Failure()));
        // Only now is it sure that no other copy writes here.
        RemoveLeftTemporaries(SessionStatePath);

        std::error_code stateError;
        lt::session_params sessionParams = MakeSessionParams(SessionStatePath, stateError, m_trust.WrittenFilesRecord());
        m_restoredLimits = RateLimitsOf(sessionParams.settings);
        m_rateLimitsAsked = false;
        lt::session session(std::move(sessionParams));
        m_guard.StartRun(session);
        PutLimitsInForce(session);
        if (stateError && !IsMissingFile(stateError))
            m_host.AppendEngineLogA("session state not restored from " + SessionStatePath + ": " + ErrorText(stateError));
        // An alert ends the loop's rest, so that it is handled at once: the
        // torrent's start after its resume data is checked shows 0.1 s sooner.
        AlertQueue alerts(session, [this] { m_host.Wake(); });
        PhaseResult<AddedTorrent> added = AddEmbeddedTorrent(m_host, session, save_path_str, m_torrentBytes, m_trust);
        if (!added) {
            FailStart(std::move(added.refusal()));
            return;
        }
        started = true;
        m_totalSize = added->totalSize;
        m_resume.StartRun();
        m_contact.StartRun();
        const ActiveRun run{session, added->handle, alerts, SessionStatePath};
        m_run = &run;
        const ClearedOnExit<const ActiveRun> runEnds{m_run};
        // A close that arrived while starting up is kept, so that it ends the run.
        m_host.m_state.Begin();

        // An error in the loop still leaves through the way out, as a close
        // does, so that the pieces and the session state are kept.
        if (!Guarded([&] { PollLoop(session, run.handle, alerts); }))
            m_host.m_state.Quit();
        ShutDownEngine(run, kResumeDataWait);
    });
    if (started)
        m_host.m_state.Ended();
    else if (m_outcome.kind == RunOutcome::Kind::Failed)
        FailStart({FillIn(kStartFailedStatus, {m_outcome.text})});
}

bool DownloadEngine::SaveBeforeProcessEnd(std::chrono::milliseconds wait)
{
    if (m_run == nullptr)
        return false;
    m_host.m_state.Quit();
    ShutDownEngine(*m_run, wait);
    return true;
}

void DownloadEngine::ShutDownEngine(const ActiveRun& run, std::chrono::milliseconds resumeDataWait)
{
    const auto deadline = std::chrono::steady_clock::now() + resumeDataWait;
    run.session.pause();
    m_trust.EndRun();
    if (m_host.m_state == bt_quit)
        m_resume.SaveOnTheWayOut(run.handle, run.alerts, deadline);
    m_resume.Finish(deadline);

    m_host.AppendEngineLogA("saving session state.................(530)");
    m_resume.SaveSessionState(run.sessionStatePath,
                              lt::write_session_params_buf(run.session.session_state(), lt::save_state_flags_t::all()),
                              std::max(deadline, std::chrono::steady_clock::now() + kStateFileWait));
    // The system may end the process from here on (the console closed, the
    // session ending): closing the session can take seconds.
    NoteSavedForQuit();
    m_host.AppendEngineLogA("closing session.................(540)");
}

bool DownloadEngine::Guarded(const std::function<void()>& phase)
{
    try {
        phase();
        return true;
    } catch (const std::exception& e) {
        m_outcome = {RunOutcome::Kind::Failed, e.what()};
        m_host.AppendEngineLogA("exception..................(545)");
        m_host.AppendEngineLogA(e.what());
        return false;
    }
}

// The download could not begin: the status line says why, and the engine
// stays idle, so that the user may start again.
void DownloadEngine::FailStart(Refusal refusal)
{
    m_outcome = {RunOutcome::Kind::NotStarted, refusal.status};
    m_host.ShowStatus({std::move(refusal.status), 0.0f});
}

// One pass: rest, take the user's requests, tend the torrent, take the
// alerts, settle the claims, take the finished saves, report. A pause ends
// the pass after the requests; a close after any step that may bring one.
void DownloadEngine::PollLoop(lt::session& session, const lt::torrent_handle& handle, AlertQueue& alerts)
{
    while (KeepsPolling(m_host.m_state)) {
        m_host.PumpMessage();
        RestUntilNextPass();
        if (!TakeRequests(session, handle)) {
            m_host.PumpMessage();
            continue;
        }
        TendTorrent(session, handle);
        TakeAlerts(handle, alerts);
        SettlePayload(handle);
        TakeFinishedSaves(handle);
        if (m_host.m_state == bt_quit)
            break;
        Report(handle);
        if (m_host.m_state == bt_quit)
            break;
        m_host.PumpMessage();
    }
}

void DownloadEngine::RestUntilNextPass()
{
    const ClockReading began = ClockReading::Now();
    m_host.Rest(kPassInterval);
    m_contact.RestEnded(began, kPassInterval);
}

bool DownloadEngine::TakeRequests(lt::session& session, const lt::torrent_handle& handle)
{
    const bool sessionPaused = session.is_paused();
    TakeUserRequests(session, handle);
    if (m_host.m_state == bt_pause) {
        if (!sessionPaused)
            session.pause();
        return false;
    }
    if (m_host.m_state == bt_running && sessionPaused) {
        // Continuing also retries a torrent stopped by a storage error.
        handle.clear_error();
        handle.unset_flags(lt::torrent_flags::upload_mode);
        m_lastFileError.clear();
        session.resume();
    }
    return true;
}

void DownloadEngine::TendTorrent(lt::session& session, const lt::torrent_handle& handle)
{
    if (m_host.m_state != bt_quit)
        m_contact.Keep(session, handle, m_host.m_state == bt_running);
    m_guard.Tick(session);
    if (m_host.m_state == bt_running) {
        m_pieceOrder.Tick(handle);
        m_resume.SaveWhenDue(handle);
    }
}

void DownloadEngine::TakeFinishedSaves(const lt::torrent_handle& handle)
{
    m_resume.Collect();
    StopWritingWhenPayloadLost(handle);
}

void DownloadEngine::Report(const lt::torrent_handle& handle)
{
    // Alerts may end a rest early; the status line still changes at most
    // once per pass interval.
    if (std::chrono::steady_clock::now() >= m_nextStatusUpdate && UpdateStatus(handle))
        m_nextStatusUpdate = std::chrono::steady_clock::now() + kPassInterval;
}

// Hands every queued alert to HandleAlert. The torrent turning finished or
// seeding is noticed here, after each alert.
void DownloadEngine::TakeAlerts(const lt::torrent_handle& handle, AlertQueue& alerts)
{
    while (const lt::alert* alert = alerts.Pop()) {
        HandleAlert(alert);
        if (m_host.m_state == bt_quit || FollowTorrentState(handle))
            return;
    }
}

void DownloadEngine::HandleAlert(const lt::alert* alert)
{
    if (const auto* finished = lt::alert_cast<lt::torrent_finished_alert>(alert)) {
        if (m_trust.CompletesNow())
            CompleteDownload(finished->handle);
    } else if (const auto* checked = lt::alert_cast<lt::torrent_checked_alert>(alert)) {
        CheckDone(checked->handle);
    } else if (const auto* resume = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
        m_resume.OnResumeData(*resume);
    } else if (const auto* flushed = lt::alert_cast<lt::cache_flushed_alert>(alert)) {
        m_resume.OnFlushed(flushed->handle);
    } else if (const auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
        m_resume.OnResumeFailed(*failed);
    } else if (const auto* changed = lt::alert_cast<lt::state_changed_alert>(alert)) {
        if (changed->state == lt::torrent_status::checking_files)
            m_trust.FilesBeingChecked();
        if (changed->prev_state == lt::torrent_status::checking_files)
            CheckEnded(changed->state == lt::torrent_status::downloading);
    } else if (const auto* listening = lt::alert_cast<lt::listen_succeeded_alert>(alert)) {
        if (m_run != nullptr)
            m_guard.AddressesChanged(m_run->session);
        // An address the local link alone reaches (IPv6's fe80::, which an
        // interface gets seconds after it comes up) changes no way to the swarm.
        if (!(listening->address.is_v6() && listening->address.to_v6().is_link_local()))
            m_contact.ListenSocketOpened(listening->address.to_string() + ":" + std::to_string(listening->port));
    } else if (lt::alert_cast<lt::file_error_alert>(alert)) {
        m_trust.FileFailed();
    } else if (const auto* stats = lt::alert_cast<lt::session_stats_alert>(alert)) {
        if (m_run != nullptr)
            m_guard.OnStats(m_run->session, m_run->handle, *stats);
    }
    if (std::string line = AlertLogLine(alert); !line.empty())
        m_host.AppendLogA(std::move(line));
    if (std::string trouble = TroubleLine(alert, m_lastFileError); !trouble.empty())
        m_host.AppendEngineLogA(std::move(trouble));
    if (std::string reachability = ReachabilityLine(alert); !reachability.empty())
        m_host.AppendEngineLogA(std::move(reachability));
}

// The download is complete: fewer connections, a resume save, the completion
// status and the question whether to open the download folder.
void DownloadEngine::CompleteDownload(const lt::torrent_handle& handle)
{
    handle.set_max_connections(TorrentConnectionLimit / 2);
    m_resume.Request(handle);
    m_host.ShowStatus({FillIn(kCompletedStatus, {download_filename}), 100.0f});
    if (m_host.AskYesNo(std::string(kCompletionCaption), std::string(kCompletionQuestion)))
        m_host.OpenFolderOrLog(m_host.SavePathText());
    m_host.DeleteSettingsFile();
    // A close while the question was open is kept, so that it ends the run.
    m_host.m_state.Finished();
}

// A torrent whose claimed pieces are still being checked is not yet finished
// for the user, whatever libtorrent says.
bool DownloadEngine::FollowTorrentState(const lt::torrent_handle& handle)
{
    if (m_trust.ChecksPending())
        return false;
    const auto state = handle.status(lt::status_flags_t{}).state;
    if (state == lt::torrent_status::finished) {
        m_host.m_state.Finished();
        return true;
    }
    if (state == lt::torrent_status::seeding && m_host.m_state != bt_seeding) {
        m_host.m_state.Seeding();
        m_host.ShowSeedingControls();
        m_host.PumpMessage();
    }
    return false;
}

void DownloadEngine::SettlePayload(const lt::torrent_handle& handle)
{
    switch (m_trust.Settle(handle)) {
    case PayloadTrust::Verdict::CheckInFull: CheckInFull(handle, false); break;
    case PayloadTrust::Verdict::StopWriting:
        m_lastFileError = m_trust.StopReason();
        handle.set_flags(lt::torrent_flags::upload_mode);
        break;
    case PayloadTrust::Verdict::Complete:
        CompleteDownload(handle);
        if (m_host.m_state != bt_quit)
            FollowTorrentState(handle);
        break;
    case PayloadTrust::Verdict::Nothing: break;
    }
}

// The resume data is asked for first: libtorrent answers in the order asked,
// so it holds what the torrent had before the check. After the check every
// piece libtorrent has is one it checked itself.
void DownloadEngine::CheckInFull(const lt::torrent_handle& handle, bool asked)
{
    m_resume.CheckInFullBegins(handle, asked ? std::vector<lt::piece_index_t>{} : m_trust.CorruptClaims());
    m_trust.CheckInFull(handle, asked);
}

// The torrent has checked what it was given, or every piece.
void DownloadEngine::CheckDone(const lt::torrent_handle& handle)
{
    m_resume.OnChecked(handle);
    if (m_trust.TakeCheckInFullEnd()) {
        // The check dropped every peer, and libtorrent waits a minute before
        // it tries one again: the tracker's answer brings them back at once.
        lt::torrent_handle torrent = handle; // clear_peers is not const
        torrent.clear_peers();
        torrent.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
    }
}

// A check has ended, with pieces `missing` or not. A complete payload that
// lacks some downloads them as a download does, to be complete again.
void DownloadEngine::CheckEnded(bool missing)
{
    if (!missing)
        return;
    m_trust.MissingFound();
    if (m_host.m_state == bt_seeding || m_host.m_state == bt_finish) {
        m_host.m_state.DownloadAgain();
        m_host.ShowDownloadControls();
    }
}

void DownloadEngine::StopWritingWhenPayloadLost(const lt::torrent_handle& handle)
{
    if (const std::error_code lost = m_resume.TakePayloadLoss()) {
        m_lastFileError = ErrorText(lost);
        handle.set_flags(lt::torrent_flags::upload_mode);
    }
}

bool DownloadEngine::UpdateStatus(const lt::torrent_handle& handle)
{
    // Counting the blocks of pieces still in flight lets the size, the
    // percentage and the time left move smoothly instead of a whole piece
    // (8 MiB in the product's torrent) at a time.
    const lt::torrent_status status = handle.status(lt::torrent_handle::query_accurate_download_counters);
    // Until its resume data is checked the torrent knows none of its pieces:
    // a status now would show 0 % before the progress the user already has.
    m_torrentState = status.state;
    if (status.state == lt::torrent_status::checking_resume_data)
        return false;
    // Finished for libtorrent but not yet for the user: the check of the
    // claimed pieces is what is left.
    const bool done = status.state == lt::torrent_status::finished || status.state == lt::torrent_status::seeding;
    if (m_trust.CheckUnderway() && done)
        m_host.ShowStatus(CheckingStatus(m_trust.CheckPercent()));
    else
        m_host.ShowStatus(ComposeStatus(status, m_totalSize, m_lastFileError, m_host.StorageRetryHint()));
    return true;
}

bool DownloadEngine::RoomToContinue()
{
    if (m_run == nullptr)
        return true;
    const lt::torrent_status status = m_run->handle.status(lt::torrent_handle::query_save_path);
    const lt::file_storage& files = m_run->handle.torrent_file()->files();
    PhaseResult<> room = m_trust.AdmitFolder(files, status.save_path, kForeignEntryContinueStatus);
    if (room)
        room = ShortOfRoom(m_host, files, status.save_path, kNoRoomToContinueStatus);
    if (!room)
        m_host.ShowStatus({std::move(room.refusal().status), WholePercent(status.progress_ppm)});
    return static_cast<bool>(room);
}

void DownloadEngine::AskRateLimits(const RateLimits& limits)
{
    m_rateLimits = limits;
    m_rateLimitsAsked = m_run != nullptr;
}

RateLimits DownloadEngine::PutLimitsInForce(lt::session& session)
{
    const RateLimits limits = LimitsInForce();
    ApplyRateLimits(session, limits);
    m_guard.UserLimitSet(session, limits.upload != 0);
    return limits;
}

RateLimits DownloadEngine::LimitsInForce() const
{
    return m_rateLimits ? Applicable(*m_rateLimits) : m_restoredLimits;
}

bool DownloadEngine::CanCheckPayload() const
{
    using State = lt::torrent_status::state_t;
    const BtState state = m_host.m_state;
    return m_run != nullptr && (state == bt_running || state == bt_finish || state == bt_seeding)
        && !m_payloadCheckAsked && !m_trust.CheckInFullUnderway() && m_torrentState
        && *m_torrentState != State::checking_files && *m_torrentState != State::checking_resume_data;
}

void DownloadEngine::AskPayloadCheck()
{
    m_payloadCheckAsked = CanCheckPayload();
}

// What the user asked for from the menu since the last pass.
void DownloadEngine::TakeUserRequests(lt::session& session, const lt::torrent_handle& handle)
{
    if (std::exchange(m_rateLimitsAsked, false)) {
        const RateLimits limits = PutLimitsInForce(session);
        m_host.AppendEngineLogA("speed limits: upload " + std::to_string(limits.upload) + ", download "
                                + std::to_string(limits.download) + " bytes per second (0: none)");
    }
    if (std::exchange(m_payloadCheckAsked, false) && m_host.m_state != bt_pause)
        CheckInFull(handle, true);
}
