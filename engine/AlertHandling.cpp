#include "DownloadEngine.h"

#include "EngineTexts.h"
#include "Formatters.h"
#include "LibtorrentErrorText.h"
#include "TorrentSource.h"

#include <libtorrent/alert_types.hpp>

#include <array>
#include <utility>

std::string TorrentStateName(int state)
{
    static constexpr std::array<const char*, 8> kNames = {
        "queued_for_checking", "checking_files", "downloading_metadata", "downloading",
        "finished",            "seeding",        "allocating",           "checking_resume_data",
    };
    if (state < 0 || state >= static_cast<int>(kNames.size()))
        return {};
    return kNames[static_cast<std::size_t>(state)];
}

void DownloadEngine::HandleAlert(const lt::alert* alert)
{
    std::string log;
    if (const auto* finished = lt::alert_cast<lt::torrent_finished_alert>(alert)) {
        log += " <torrent_finished_alert>";
        if (ClaimsUnchecked())
            m_completionHeld = true;
        else if (!std::exchange(m_checkOfComplete, false))
            CompleteDownload(finished->handle);
    } else if (const auto* checked = lt::alert_cast<lt::torrent_checked_alert>(alert)) {
        NoteCheckDone(checked->handle);
    } else if (const auto* resume = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
        log += " <save_resume_data_alert>";
        TakeResumeData(*resume);
    } else if (const auto* flushed = lt::alert_cast<lt::cache_flushed_alert>(alert)) {
        PayloadFlushed(flushed->handle);
    } else if (const auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
        // The download goes on; the next periodic save tries again.
        log += " <save_resume_data_failed_alert>";
        m_resumeRequests.Answered(std::nullopt);
        m_resumeSaveFailed = true;
        m_host.AppendEngineLogA("resume data not saved: " + ErrorText(failed->error) + "; tried again later");
    } else if (const auto* changed = lt::alert_cast<lt::state_changed_alert>(alert)) {
        log += " <state_changed_alert>";
        log += " , now state:" + TorrentStateName(changed->state);
        log += " , prev state:" + TorrentStateName(changed->prev_state);
        if (changed->prev_state == lt::torrent_status::checking_files)
            CheckEnded(changed->state == lt::torrent_status::downloading);
    }
    if (!log.empty())
        m_host.AppendLogA(log);
    LogTrouble(alert);
}

// A check in full has ended, with pieces `missing` or not. A complete payload
// that lacks some downloads them as a download does, to be complete again;
// one that lacks none is not called complete a second time.
void DownloadEngine::CheckEnded(bool missing)
{
    if (!missing)
        return;
    m_checkOfComplete = false;
    if (m_host.m_state == bt_seeding || m_host.m_state == bt_finish) {
        m_host.m_state.DownloadAgain();
        m_host.ShowDownloadControls();
    }
}

// Storage failures and corrupt data from peers go to the engine log. A storage
// failure is logged once per different message: a full disk fails every write
// until there is room again.
void DownloadEngine::LogTrouble(const lt::alert* alert)
{
    if (const auto* failed = lt::alert_cast<lt::file_error_alert>(alert)) {
        if (ErrorText(failed->error) != m_lastFileError) {
            m_lastFileError = ErrorText(failed->error);
            m_host.AppendEngineLogA("file error: " + std::string(failed->filename()) + " ("
                                    + lt::operation_name(failed->op) + "): " + m_lastFileError);
        }
    } else if (lt::alert_cast<lt::hash_failed_alert>(alert)) {
        m_host.AppendEngineLogA("corrupt data: " + alert->message());
    } else if (lt::alert_cast<lt::peer_ban_alert>(alert)) {
        m_host.AppendEngineLogA("peer dropped: " + alert->message());
    }
}

// The download is complete: fewer connections, a resume save, the completion
// status and the question whether to open the download folder.
void DownloadEngine::CompleteDownload(const lt::torrent_handle& handle)
{
    handle.set_max_connections(TorrentConnectionLimit / 2);
    RequestResumeData(handle);
    m_host.ShowStatus({FillIn(kCompletedStatus, {download_filename}), 100.0f});
    if (m_host.AskYesNo(std::string(kCompletionCaption), std::string(kCompletionQuestion)))
        m_host.OpenFolder(m_host.SavePathText());
    m_host.DeleteSettingsFile();
    // A close while the question was open is kept, so that it ends the run.
    m_host.m_state.Finished();
}
