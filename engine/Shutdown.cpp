#include "DownloadEngine.h"

#include "AlertQueue.h"

#include <WholeFile.h>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_params.hpp>

#include <chrono>

namespace {

constexpr auto kResumeDataWait = std::chrono::seconds(30);

// The answer to this torrent's resume-data request, saved or failed.
bool AnswersResumeRequest(const lt::alert* alert, const lt::torrent_handle& handle)
{
    if (const auto* saved = lt::alert_cast<lt::save_resume_data_alert>(alert))
        return saved->handle == handle;
    if (const auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert))
        return failed->handle == handle;
    return false;
}

} // namespace

void DownloadEngine::ShutDownEngine(lt::session& session, const lt::torrent_handle& handle,
                                    const std::string& SessionStatePath, AlertQueue& alerts)
{
    session.pause();
    if (m_host.m_state == bt_quit)
        SaveResumeData(handle, alerts);

    m_host.AppendEngineLogA("saving session state.................(530)");
    SaveStateFile(SessionStatePath, lt::write_session_params_buf(session.session_state(), lt::save_state_flags_t::all()));
    m_host.AppendEngineLogA("closing session.................(540)");
}

// Asks for the torrent's resume data and writes it to the resume file. Pausing
// queues alerts of its own (tracker announces, state changes) ahead of the
// answer, so those are passed over until the answer comes or 30 s are up.
void DownloadEngine::SaveResumeData(const lt::torrent_handle& handle, AlertQueue& alerts)
{
    // A close right after the start: the torrent has not yet taken in the
    // resume file, which therefore still holds everything there is to save.
    if (handle.status(lt::status_flags_t{}).state == lt::torrent_status::checking_resume_data) {
        m_host.AppendEngineLogA("the torrent is still reading its resume file, which stays as it is");
        return;
    }
    handle.save_resume_data();
    m_host.AppendEngineLogA("waiting for resume data!!.................(500)");

    const auto deadline = std::chrono::steady_clock::now() + kResumeDataWait;
    const lt::alert* answer = nullptr;
    while (answer == nullptr) {
        const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{});
        const lt::alert* alert = alerts.Wait(std::chrono::duration_cast<lt::time_duration>(left));
        if (alert == nullptr) {
            m_host.AppendEngineLogA(" aborting outstanding torrents to save resume data for.................(505)");
            break;
        }
        if (AnswersResumeRequest(alert, handle))
            answer = alert;
    }

    m_host.AppendEngineLogA("pop_alert:.................(512)");
    const auto* resume = lt::alert_cast<lt::save_resume_data_alert>(answer);
    if (resume == nullptr) {
        m_host.AppendEngineLogA("save_resume_data_alert  not right!!! .................(516)");
        return;
    }
    WriteResumeFile(*resume);
}

// Writes a resume or session-state file; a failure reaches the engine log with
// the system's reason, since the next start will not find what it needs.
void DownloadEngine::SaveStateFile(const std::string& path, const std::vector<char>& content)
{
    std::error_code ec;
    if (SaveFile(path, content, ec) != 0)
        m_host.AppendEngineLogA("cannot write " + path + ": " + ec.message());
}
