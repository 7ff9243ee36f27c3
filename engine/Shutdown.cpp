#include "DownloadEngine.h"

#include "AlertQueue.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>

#include <chrono>

namespace {

// The answer to this torrent's resume-data request, saved or failed.
bool AnswersResumeRequest(const lt::alert* alert, const lt::torrent_handle& handle)
{
    if (const auto* saved = lt::alert_cast<lt::save_resume_data_alert>(alert))
        return saved->handle == handle;
    if (const auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert))
        return failed->handle == handle;
    return false;
}

// libtorrent's answer to flush_cache: every write queued before it is done.
bool IsFlushOf(const lt::alert* alert, const lt::torrent_handle& handle)
{
    const auto* flushed = lt::alert_cast<lt::cache_flushed_alert>(alert);
    return flushed != nullptr && flushed->handle == handle;
}

} // namespace

void DownloadEngine::ShutDownEngine(const ActiveRun& run, std::chrono::milliseconds resumeDataWait)
{
    run.session.pause();
    if (m_host.m_state == bt_quit)
        SaveResumeData(run.handle, run.alerts, resumeDataWait);
    FinishResumeWrite();

    m_host.AppendEngineLogA("saving session state.................(530)");
    SaveStateFile(run.sessionStatePath,
                  lt::write_session_params_buf(run.session.session_state(), lt::save_state_flags_t::all()));
    m_host.AppendEngineLogA("closing session.................(540)");
}

// Asks for the torrent's resume data and writes it to the resume file once the
// payload is on the disk. Pausing queues alerts of its own (tracker announces,
// state changes) ahead of the answer, so those are passed over until the
// answer and the flush come or `wait` is up.
void DownloadEngine::SaveResumeData(const lt::torrent_handle& handle, AlertQueue& alerts,
                                    std::chrono::milliseconds wait)
{
    // A close right after the start: the torrent has not yet checked what it
    // was given, and the resume file still holds everything there is to save.
    const auto state = handle.status(lt::status_flags_t{}).state;
    if (state == lt::torrent_status::checking_resume_data || state == lt::torrent_status::checking_files) {
        m_host.AppendEngineLogA("the torrent is still checking its files; the resume file stays as it is");
        return;
    }
    RequestResumeData(handle);
    m_host.AppendEngineLogA("waiting for resume data!!.................(500)");

    const auto deadline = std::chrono::steady_clock::now() + wait;
    const lt::alert* answer = nullptr;
    while (true) {
        const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{});
        const lt::alert* alert = alerts.Wait(std::chrono::duration_cast<lt::time_duration>(left));
        if (alert == nullptr) {
            m_host.AppendEngineLogA(" aborting outstanding torrents to save resume data for.................(505)");
            break;
        }
        if (lt::alert_cast<lt::torrent_checked_alert>(alert))
            NoteCheckDone(handle);
        if (answer == nullptr && AnswersResumeRequest(alert, handle)) {
            answer = alert;
            m_host.AppendEngineLogA("pop_alert:.................(512)");
            const auto* resume = lt::alert_cast<lt::save_resume_data_alert>(answer);
            if (resume == nullptr)
                break;
            TakeResumeData(*resume);
        } else if (IsFlushOf(alert, handle)) {
            PayloadFlushed(handle);
            if (answer != nullptr && m_flushesAwaited == 0)
                return;
        }
    }
    if (answer == nullptr)
        m_host.AppendEngineLogA("pop_alert:.................(512)");
    if (lt::alert_cast<lt::save_resume_data_alert>(answer) == nullptr)
        m_host.AppendEngineLogA("save_resume_data_alert  not right!!! .................(516)");
}

// Writes the session state file; a failure reaches the engine log with
// the system's reason, since the next start will not find what it needs.
void DownloadEngine::SaveStateFile(const std::string& path, const std::vector<char>& content)
{
    std::error_code ec;
    if (SaveFile(path, content, ec) != 0)
        m_host.AppendEngineLogA("cannot write " + path + ": " + ErrorText(ec));
}
