#include "DownloadEngine.h"

#include "AlertQueue.h"
#include "EngineTexts.h"
#include "Formatters.h"
#include "SessionConfiguration.h"
#include "StatusLine.h"
#include <ErrorText.h>
#include <FolderLock.h>
#include <QuitSignals.h>
#include <WholeFile.h>

#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>

#include <chrono>
#include <utility>

namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(100);
// How long the way out waits for the resume data: a slow disk may hold up the
// answer, and the close of the window may wait that long.
constexpr auto kResumeDataWait = std::chrono::seconds(30);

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
    m_piecesAccepted.reset();
    m_resumeRequests = {};
    m_claimsCheck.reset();
    m_completionHeld = false;
    m_recheckAsked = false;
    m_payloadCheckAsked = false;
    m_checkOfComplete = false;
    m_torrentState.reset();
    m_resumeSaveFailed = false;
    m_host.ShowStatus({std::string(kStartingStatus), 0.0f});
    m_host.PumpMessage();

    bool started = false;
    Guarded([&] {
        const std::string save_path_str = m_host.SavePathText();
        const std::string SessionStatePath = save_path_str + "/download.ses_state";

        // Another copy of the program downloading into the same folder would
        // overwrite this one's payload and state files: leave the folder to it.
        const FolderLock folderLock(save_path_str);
        if (folderLock.State() == FolderLock::LockState::Busy) {
            m_host.AppendEngineLogA("the save folder is in use by another copy of the program: " + save_path_str);
            FailStart(std::string(kFolderInUseStatus));
            return;
        }
        // Only now is it sure that no other copy writes here.
        RemoveLeftTemporaries(SessionStatePath);

        std::error_code stateError;
        lt::session_params sessionParams = MakeSessionParams(SessionStatePath, stateError);
        m_restoredLimits = RateLimitsOf(sessionParams.settings);
        m_rateLimitsAsked = false;
        lt::session session(std::move(sessionParams));
        ApplyRateLimits(session, LimitsInForce());
        if (stateError && !IsMissingFile(stateError))
            m_host.AppendEngineLogA("session state not restored from " + SessionStatePath + ": " + ErrorText(stateError));
        // An alert ends the loop's rest, so that it is handled at once: the
        // torrent's start after its resume data is checked shows 0.1 s sooner.
        AlertQueue alerts(session, [this] { m_host.Wake(); });
        m_lastResumeSave = std::chrono::steady_clock::now();
        const std::optional<lt::torrent_handle> handle = AddEmbeddedTorrent(session, save_path_str);
        if (!handle)
            return;
        started = true;
        const ActiveRun run{session, *handle, alerts, SessionStatePath};
        m_run = &run;
        const ClearedOnExit<const ActiveRun> runEnds{m_run};
        // A close that arrived while starting up is kept, so that it ends the run.
        m_host.m_state.Begin();

        // An error in the loop still leaves through the way out, as a close
        // does, so that the pieces and the session state are kept.
        if (!Guarded([&] { PollLoop(session, *handle, alerts); }))
            m_host.m_state.Quit();
        ShutDownEngine(run, kResumeDataWait);
    });
    if (started)
        m_host.m_state.Ended();
    else if (m_outcome.kind == RunOutcome::Kind::Failed)
        FailStart(FillIn(kStartFailedStatus, {m_outcome.text}));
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
    run.session.pause();
    // Claimed pieces not yet checked stay unvouched for: the next start checks them.
    m_claimsCheck.reset();
    if (m_host.m_state == bt_quit)
        SaveResumeData(run.handle, run.alerts, resumeDataWait);
    FinishResumeWrite();

    m_host.AppendEngineLogA("saving session state.................(530)");
    SaveStateFile(run.sessionStatePath,
                  lt::write_session_params_buf(run.session.session_state(), lt::save_state_flags_t::all()));
    // The system may end the process from here on (the console closed, the
    // session ending): closing the session can take seconds.
    NoteSavedForQuit();
    m_host.AppendEngineLogA("closing session.................(540)");
}

void DownloadEngine::AskRateLimits(const RateLimits& limits)
{
    m_rateLimits = limits;
    m_rateLimitsAsked = m_run != nullptr;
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
        && !m_payloadCheckAsked && !m_recheckAsked && m_torrentState && *m_torrentState != State::checking_files
        && *m_torrentState != State::checking_resume_data;
}

void DownloadEngine::AskPayloadCheck()
{
    m_payloadCheckAsked = CanCheckPayload();
}

// What the user asked for from the menu since the last pass.
void DownloadEngine::TakeUserRequests(lt::session& session, const lt::torrent_handle& handle)
{
    if (std::exchange(m_rateLimitsAsked, false)) {
        const RateLimits limits = LimitsInForce();
        ApplyRateLimits(session, limits);
        m_host.AppendEngineLogA("speed limits: upload " + std::to_string(limits.upload) + ", download "
                                + std::to_string(limits.download) + " bytes per second (0: none)");
    }
    if (std::exchange(m_payloadCheckAsked, false) && m_host.m_state != bt_pause)
        CheckPayload(handle);
}

void DownloadEngine::CheckPayload(const lt::torrent_handle& handle)
{
    const lt::torrent_status status = handle.status(lt::status_flags_t{});
    m_host.AppendEngineLogA("checking the payload in full, as the user asked");
    m_checkOfComplete = status.is_finished;
    // The check in full covers what a check of claimed pieces would.
    m_claimsCheck.reset();
    m_completionHeld = false;
    m_vouching.Verified();
    m_piecesAccepted.reset();
    m_recheckAsked = true;
    handle.force_recheck();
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
void DownloadEngine::FailStart(std::string status)
{
    m_outcome = {RunOutcome::Kind::NotStarted, status};
    m_host.ShowStatus({std::move(status), 0.0f});
}

void DownloadEngine::PollLoop(lt::session& session, const lt::torrent_handle& handle, AlertQueue& alerts)
{
    while (KeepsPolling(m_host.m_state)) {
        m_host.PumpMessage();
        m_host.Rest(kPassInterval);
        const bool sessionPaused = session.is_paused();
        TakeUserRequests(session, handle);

        if (m_host.m_state == bt_pause) {
            if (!sessionPaused)
                session.pause();
            m_host.PumpMessage();
            continue;
        }
        if (m_host.m_state == bt_running && sessionPaused) {
            // Continuing also retries a torrent stopped by a storage error.
            handle.clear_error();
            handle.unset_flags(lt::torrent_flags::upload_mode);
            m_lastFileError.clear();
            session.resume();
        }
        if (m_host.m_state == bt_running)
            SaveResumeDataWhenDue(handle);

        TakeAlerts(handle, alerts);
        if (m_claimsCheck && m_claimsCheck->Done())
            SettleClaims(handle);
        CollectResumeWrite();
        if (m_host.m_state == bt_quit)
            break;
        // Alerts may end a rest early; the status line still changes at most
        // once per pass interval.
        if (std::chrono::steady_clock::now() >= m_nextStatusUpdate && UpdateStatus(handle)) {
            m_nextStatusUpdate = std::chrono::steady_clock::now() + kPassInterval;
            if (m_host.m_state == bt_quit)
                break;
        }
        m_host.PumpMessage();
    }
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

// A torrent whose claimed pieces are still being checked is not yet finished
// for the user, whatever libtorrent says.
bool DownloadEngine::FollowTorrentState(const lt::torrent_handle& handle)
{
    if (ClaimsUnchecked())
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

// Every claimed piece matched: the payload is vouched for again, and a
// completion held for the check comes now. A piece that did not match is
// not the only one that may be wrong: libtorrent checks the whole payload
// and fetches again what is missing.
void DownloadEngine::SettleClaims(const lt::torrent_handle& handle)
{
    const std::vector<lt::piece_index_t> failed = m_claimsCheck->Failed();
    const int claimed = m_claimsCheck->Claimed();
    m_claimsCheck.reset();
    m_vouching.Verified();
    if (failed.empty()) {
        m_host.AppendEngineLogA("the " + std::to_string(claimed) + " pieces the resume file claimed are whole");
        if (std::exchange(m_completionHeld, false)) {
            CompleteDownload(handle);
            if (m_host.m_state != bt_quit)
                FollowTorrentState(handle);
        }
        return;
    }
    m_host.AppendEngineLogA("corrupt data in " + std::to_string(failed.size()) + " of the " + std::to_string(claimed)
                            + " pieces the resume file claimed: checking the payload in full");
    m_completionHeld = false;
    m_piecesAccepted.reset();
    m_recheckAsked = true;
    handle.force_recheck();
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
    if (ClaimsUnchecked() && done)
        m_host.ShowStatus(CheckingStatus(m_claimsCheck->Percent()));
    else
        m_host.ShowStatus(ComposeStatus(status, m_totalSize, m_lastFileError));
    return true;
}
