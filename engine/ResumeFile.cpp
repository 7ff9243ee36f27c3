// The resume file beyond the way out: while the torrent downloads, its resume
// data is saved about once a minute when it has changed, so that a crash or a
// power cut costs at most a minute of pieces instead of a full recheck.
#include "DownloadEngine.h"

#include "TorrentSource.h"
#include "WholeFile.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <string>

void DownloadEngine::SaveResumeDataWhenDue(const lt::torrent_handle& handle)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastResumeSave < m_resumeSaveInterval)
        return;
    m_lastResumeSave = now;
    if (handle.need_save_resume_data())
        handle.save_resume_data();
}

// Written through the atomic writer under the name the start-up reads back, so
// the file always holds either the previous or the new resume data.
void DownloadEngine::WriteResumeFile(const lt::save_resume_data_alert& resume)
{
    // Resume data asked for before the torrent has taken in the file it was
    // given knows none of its pieces; written, it would cost the next start a
    // check of the whole payload.
    const std::int64_t pieces = resume.params.have_pieces.count();
    if (pieces < m_piecesResumedWith) {
        m_host.AppendEngineLogA("resume data with " + std::to_string(pieces) + " pieces, fewer than the "
                                + std::to_string(m_piecesResumedWith) + " the start was given: not written");
        return;
    }
    const lt::torrent_status status =
        resume.handle.status(lt::torrent_handle::query_save_path | lt::torrent_handle::query_name);
    SaveStateFile(ResumeSavePath(status.save_path, status.name), lt::write_resume_data_buf(resume.params));
}
