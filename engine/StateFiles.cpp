// Writing the state files: the resume file and the session state file (they
// are read back by the torrent's addition, through StoredState). The resume
// data is asked for while the torrent downloads (about once a minute, when it
// changed), at completion and on the way out. libtorrent answers a request
// with the resume data, then, once every write queued before it is done, with
// the flush of the payload's files. The resume writer then makes the payload
// reach the disk and only after it writes the resume file, with the payload's
// stamp: the file never claims pieces a power cut has lost. Resume data with
// fewer pieces than the torrent had checked is never written.
#include "DownloadEngine.h"

#include "AlertQueue.h"
#include "TorrentSource.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <libtorrent/alert_types.hpp>

#include <chrono>
#include <string>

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

void DownloadEngine::SaveResumeDataWhenDue(const lt::torrent_handle& handle)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastResumeSave < m_resumeSaveInterval)
        return;
    m_lastResumeSave = now;
    // Until the torrent has checked what it was given, its resume data would
    // know fewer pieces than the file it started from.
    if (m_piecesAccepted && !ResumeSaveUnderway() && (handle.need_save_resume_data() || m_resumeSaveFailed))
        RequestResumeData(handle);
}

bool DownloadEngine::ResumeSaveUnderway() const
{
    return m_flushesAwaited > 0 || m_resumeToWrite || m_resumeWriter.Busy();
}

void DownloadEngine::RequestResumeData(const lt::torrent_handle& handle)
{
    m_resumeSaveFailed = false;
    handle.save_resume_data();
    // Answered by a cache_flushed_alert once the writes queued so far are done.
    handle.flush_cache();
    ++m_flushesAwaited;
}

// Resume data is written at the flush of the last request: an earlier
// request's flush may come after a later request's data, and does not cover
// the pieces that data counts.
void DownloadEngine::PayloadFlushed(const lt::torrent_handle& handle)
{
    if (m_flushesAwaited > 0)
        --m_flushesAwaited;
    if (m_flushesAwaited == 0 && m_resumeToWrite)
        StartResumeWrite(handle);
}

// What the torrent has once it has checked its resume data (or, where that was
// refused or missing, the files) is the least any later resume file may hold.
void DownloadEngine::NoteCheckDone(const lt::torrent_handle& handle)
{
    m_piecesAccepted = handle.status(lt::status_flags_t{}).num_pieces;
}

void DownloadEngine::TakeResumeData(const lt::save_resume_data_alert& resume)
{
    // Resume data asked for before the torrent had checked what it was given
    // knows fewer pieces than it has; written, it would cost the next start a
    // check of the whole payload or pieces fetched again.
    const std::int64_t pieces = resume.params.have_pieces.count();
    if (!m_piecesAccepted) {
        m_host.AppendEngineLogA("resume data with " + std::to_string(pieces)
                                + " pieces, asked for before the torrent had checked its files: not written");
        return;
    }
    if (pieces < *m_piecesAccepted) {
        m_host.AppendEngineLogA("resume data with " + std::to_string(pieces) + " pieces, fewer than the "
                                + std::to_string(*m_piecesAccepted) + " the torrent had checked: not written");
        return;
    }
    m_resumeToWrite = resume.params;
}

// The file is written under the name the start-up reads back, atomically, so
// it always holds either the previous or the new resume data.
void DownloadEngine::StartResumeWrite(const lt::torrent_handle& handle)
{
    const lt::torrent_status status = handle.status(lt::torrent_handle::query_save_path | lt::torrent_handle::query_name);
    ResumeFileJob job{std::move(*m_resumeToWrite), handle.torrent_file()->files(), status.save_path,
                      ResumeSavePath(status.save_path, status.name)};
    m_resumeToWrite.reset();
    // One write at a time, in the order asked for: the newest data wins.
    FinishResumeWrite();
    m_resumeWriter.Start(std::move(job));
}

void DownloadEngine::CollectResumeWrite()
{
    if (const auto result = m_resumeWriter.TakeFinished())
        NoteResumeWrite(*result);
}

void DownloadEngine::FinishResumeWrite()
{
    if (const auto result = m_resumeWriter.Wait())
        NoteResumeWrite(*result);
}

// A failed write reaches the engine log with its reason, and the next
// periodic save tries again.
void DownloadEngine::NoteResumeWrite(const ResumeWriteResult& result)
{
    if (result.Written())
        return;
    m_host.AppendEngineLogA(result.failure);
    m_resumeSaveFailed = true;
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
