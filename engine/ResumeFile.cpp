// The resume file. Its data is asked for while the torrent downloads (about
// once a minute, when it changed), at completion and on the way out. Each save
// takes two steps: libtorrent answers the request with the resume data, then,
// once every write queued before it is done, with the flush of the payload's
// files; only after the payload is on the disk is the resume file written, with
// the payload's stamp, so that it never claims pieces a power cut has lost.
#include "DownloadEngine.h"

#include "StoredState.h"
#include "TorrentSource.h"
#include "WholeFile.h"

#include <libtorrent/alert_types.hpp>

#include <string>

void DownloadEngine::SaveResumeDataWhenDue(const lt::torrent_handle& handle)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastResumeSave < m_resumeSaveInterval)
        return;
    m_lastResumeSave = now;
    // Until the torrent has checked what it was given, its resume data would
    // know fewer pieces than the file it started from.
    if (m_piecesAccepted && (handle.need_save_resume_data() || m_resumeSaveFailed))
        RequestResumeData(handle);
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
    if (m_flushesAwaited == 0)
        WriteResumeFile(handle);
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

// Written through the atomic writer under the name the start-up reads back, so
// the file always holds either the previous or the new resume data.
void DownloadEngine::WriteResumeFile(const lt::torrent_handle& handle)
{
    if (!m_resumeToWrite)
        return;
    const lt::add_torrent_params params = std::move(*m_resumeToWrite);
    m_resumeToWrite.reset();
    const lt::torrent_status status = handle.status(lt::torrent_handle::query_save_path | lt::torrent_handle::query_name);
    const lt::file_storage& files = handle.torrent_file()->files();
    if (const auto failure = SyncPayload(files, status.save_path)) {
        m_host.AppendEngineLogA("the payload did not reach the disk, resume file not written: " + *failure);
        m_resumeSaveFailed = true;
        return;
    }
    const std::vector<char> content = EncodeResume(params, StampPayload(files, status.save_path));
    if (!SaveStateFile(ResumeSavePath(status.save_path, status.name), content))
        m_resumeSaveFailed = true;
}
