#include "ResumeSaver.h"

#include "ResumeFiles.h"
#include "StoredState.h"
#include "status/AlertQueue.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <algorithm>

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

namespace {

// Until the first resume file of a run, a save is due every second once there
// is something new: a crash in the first minute of a download then costs a
// check of what that file claims, not of every file (a minute of a fast
// download is gigabytes).
constexpr auto kFirstSaveInterval = std::chrono::seconds(1);

} // namespace

void ResumeSaver::StartRun()
{
    m_lastSave = std::chrono::steady_clock::now();
    m_piecesAccepted.reset();
    m_requests = {};
    m_waiting.reset();
    m_saveFailed = false;
    m_savedThisRun = false;
    m_answersBeforeCheck = 0;
    m_writeUnvouched = false;
    m_payloadLost.clear();
}

void ResumeSaver::CheckInFullBegins(const lt::torrent_handle& handle, const std::vector<lt::piece_index_t>& corrupt)
{
    if (m_piecesAccepted && !m_answersBeforeCheck) {
        Request(handle);
        m_answersBeforeCheck = m_requests.Open();
        m_acceptedBeforeCheck = m_piecesAccepted;
        m_corruptBeforeCheck = corrupt;
    }
    m_piecesAccepted.reset();
}

void ResumeSaver::SaveWhenDue(const lt::torrent_handle& handle)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastSave < (m_savedThisRun ? m_interval : std::min<std::chrono::seconds>(m_interval, kFirstSaveInterval)))
        return;
    m_lastSave = now;
    // Until the torrent has checked what it was given, its resume data would
    // know fewer pieces than the file it started from. The run's first save
    // waits for a piece more than that file had.
    if (!m_piecesAccepted || Underway() || !(handle.need_save_resume_data() || m_saveFailed))
        return;
    if (m_savedThisRun || handle.status(lt::status_flags_t{}).num_pieces > *m_piecesAccepted)
        Request(handle);
}

bool ResumeSaver::Underway() const
{
    return m_requests.Underway() || m_writer.Busy();
}

void ResumeSaver::Request(const lt::torrent_handle& handle)
{
    m_saveFailed = false;
    m_savedThisRun = true;
    handle.save_resume_data();
    // Answered by a cache_flushed_alert once the writes queued so far are done.
    handle.flush_cache();
    m_requests.Asked();
}

void ResumeSaver::OnResumeData(const lt::save_resume_data_alert& resume)
{
    TakeResumeData(resume);
}

// The download goes on; the next periodic save tries again.
void ResumeSaver::OnResumeFailed(const lt::save_resume_data_failed_alert& failed)
{
    m_requests.Answered(std::nullopt);
    m_saveFailed = true;
    m_host.AppendEngineLogA("resume data not saved: " + ErrorText(failed.error) + "; tried again later");
}

void ResumeSaver::OnFlushed(const lt::torrent_handle& handle)
{
    if (auto resume = m_requests.Flushed())
        StartWrite(handle, std::move(*resume));
}

// What the torrent has once it has checked its resume data (or, where that was
// refused or missing, the files) is the least any later resume file may hold.
void ResumeSaver::OnChecked(const lt::torrent_handle& handle)
{
    const lt::torrent_status status = handle.status(lt::torrent_handle::query_pieces);
    m_piecesAccepted = status.num_pieces;
    m_trust.TorrentChecked(handle, status.pieces);
}

bool ResumeSaver::TakeResumeData(const lt::save_resume_data_alert& resume)
{
    return m_requests.Answered(Writable(resume.params));
}

// Resume data asked for before the torrent had checked what it was given
// knows fewer pieces than it has; written, it would cost the next start a
// check of the whole payload or pieces fetched again.
std::optional<lt::add_torrent_params> ResumeSaver::Writable(const lt::add_torrent_params& resume)
{
    if (m_answersBeforeCheck > 0) {
        --m_answersBeforeCheck;
        if (resume.have_pieces.count() < m_acceptedBeforeCheck.value_or(0))
            return std::nullopt;
        lt::add_torrent_params kept = KeptForRestart(resume);
        for (const lt::piece_index_t piece : m_corruptBeforeCheck)
            if (piece < kept.have_pieces.end_index())
                kept.have_pieces.clear_bit(piece);
        m_writeUnvouched = true;
        return kept;
    }
    const std::int64_t pieces = resume.have_pieces.count();
    if (!m_piecesAccepted) {
        m_host.AppendEngineLogA("resume data with " + std::to_string(pieces)
                                + " pieces, asked for before the torrent had checked its files: not written");
        return std::nullopt;
    }
    if (pieces < *m_piecesAccepted) {
        m_host.AppendEngineLogA("resume data with " + std::to_string(pieces) + " pieces, fewer than the "
                                + std::to_string(*m_piecesAccepted) + " the torrent had checked: not written");
        return std::nullopt;
    }
    // Only what a restart needs is copied out of the alert: a v2 torrent's
    // resume data holds tens of megabytes of hash trees.
    return KeptForRestart(resume);
}

// The file is written under the name the start-up reads back, atomically, so
// it always holds either the previous or the new resume data.
void ResumeSaver::StartWrite(const lt::torrent_handle& handle, lt::add_torrent_params resume)
{
    const lt::torrent_status status = handle.status(lt::torrent_handle::query_save_path | lt::torrent_handle::query_name);
    Writing writing{std::move(resume), std::exchange(m_writeUnvouched, false), handle.torrent_file(), status.save_path,
                    ResumeSavePath(status.save_path, status.name)};
    if (m_writer.Busy())
        m_waiting = std::move(writing);
    else
        Begin(std::move(writing));
}

// How a file vouches is asked as its write begins: it vouches with the stamp
// the one before it left.
void ResumeSaver::Begin(Writing writing)
{
    const Vouching vouching = writing.unvouched ? Vouching::NoStamp : m_trust.HowResumeFileVouches(writing.resume);
    m_writer.Start({std::move(writing.resume), std::move(writing.torrent), std::move(writing.savePath),
                    std::move(writing.resumePath), vouching, m_trust.KeptStamp(), m_trust.WrittenFilesRecord()});
}

void ResumeSaver::Collect()
{
    Note(m_writer.TakeFinished());
    if (m_waiting && !m_writer.Busy())
        Begin(*std::exchange(m_waiting, std::nullopt));
}

void ResumeSaver::Finish(Deadline deadline)
{
    Note(m_writer.WaitUntil(deadline));
    if (m_waiting && !m_writer.Busy()) {
        Begin(*std::exchange(m_waiting, std::nullopt));
        Note(m_writer.WaitUntil(deadline));
    }
    if (m_writer.Busy())
        m_host.AppendEngineLogA("the disk does not answer: the resume file is left to be written on its own");
}

// A failed write reaches the engine log with its reason, and the next
// periodic save tries again. A payload that did not reach the disk may have
// lost pages of pieces libtorrent counts: no later resume file of this run
// vouches for the payload.
void ResumeSaver::Note(const std::optional<ResumeWriteResult>& result)
{
    if (!result)
        return;
    if (result->Written()) {
        m_trust.ResumeFileWritten(result->stamp, result->changed);
        return;
    }
    m_host.AppendEngineLogA(result->failure);
    m_saveFailed = true;
    if (result->payloadLost) {
        m_trust.PayloadLost();
        m_payloadLost = result->payloadLost;
    }
}

void ResumeSaver::SaveOnTheWayOut(const lt::torrent_handle& handle, AlertQueue& alerts, Deadline deadline)
{
    const auto state = handle.status(lt::status_flags_t{}).state;
    if (state != lt::torrent_status::checking_resume_data && state != lt::torrent_status::checking_files) {
        Request(handle);
        m_host.AppendEngineLogA("waiting for resume data!!.................(500)");
        AwaitAnswers(handle, alerts, deadline, true);
        return;
    }
    // A close right after the start: the torrent has not yet checked what it
    // was given, and the resume file still holds everything there is to save.
    // A close during a check in full: the resume data asked for as it began
    // holds what was downloaded before it, and is written once it comes.
    if (!m_requests.Underway()) {
        m_host.AppendEngineLogA("the torrent is still checking its files; the resume file stays as it is");
        return;
    }
    m_host.AppendEngineLogA("the torrent is checking its files; the resume file keeps what was there before");
    AwaitAnswers(handle, alerts, deadline, false);
}

// Pausing queues alerts of its own (tracker announces, state changes) ahead of
// the answer, so those are passed over until the answers and the flush come or
// `wait` is up. Answers to earlier requests still queued come first: each
// replaces the one before, so the newest is written. `closeAsked`: the last
// request is the close's own, whose answer the log tells.
void ResumeSaver::AwaitAnswers(const lt::torrent_handle& handle, AlertQueue& alerts, Deadline deadline, bool closeAsked)
{
    bool answered = false;
    while (m_requests.AnswersAwaited() || m_requests.DataAwaitsFlush()) {
        const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{});
        const lt::alert* alert = alerts.Wait(std::chrono::duration_cast<lt::time_duration>(left));
        if (alert == nullptr) {
            m_host.AppendEngineLogA(" aborting outstanding torrents to save resume data for.................(505)");
            break;
        }
        if (lt::alert_cast<lt::torrent_checked_alert>(alert))
            OnChecked(handle);
        if (AnswersResumeRequest(alert, handle)) {
            const auto* resume = lt::alert_cast<lt::save_resume_data_alert>(alert);
            const bool lastAnswer = resume != nullptr ? TakeResumeData(*resume) : m_requests.Answered(std::nullopt);
            if (lastAnswer && closeAsked) {
                answered = true;
                m_host.AppendEngineLogA("pop_alert:.................(512)");
                if (resume == nullptr)
                    m_host.AppendEngineLogA("save_resume_data_alert  not right!!! .................(516)");
            }
        } else if (IsFlushOf(alert, handle)) {
            OnFlushed(handle);
        }
    }
    if (closeAsked && !answered) {
        m_host.AppendEngineLogA("pop_alert:.................(512)");
        m_host.AppendEngineLogA("save_resume_data_alert  not right!!! .................(516)");
    }
}

// The next start will not find what it needs: the log says why.
void ResumeSaver::SaveSessionState(const std::string& path, std::vector<char> content, Deadline deadline)
{
    BackgroundWrite<std::error_code> write([path, content = std::move(content)] {
        std::error_code ec;
        SaveFile(path, content, ec);
        return ec;
    });
    const std::optional<std::error_code> written = write.WaitUntil(deadline);
    if (!written)
        m_host.AppendEngineLogA("the disk does not answer: " + path + " is left to be written on its own");
    else if (*written)
        m_host.AppendEngineLogA("cannot write " + path + ": " + ErrorText(*written));
}
