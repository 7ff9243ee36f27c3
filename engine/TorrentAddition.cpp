#include "DownloadEngine.h"

#include "StoredState.h"
#include "TorrentSource.h"

#include <WholeFile.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>

std::optional<lt::torrent_handle> DownloadEngine::AddEmbeddedTorrent(lt::session& session,
                                                                     const std::string& save_path_str)
{
    m_host.AppendEngineLogA("save_path_str:" + save_path_str + "..............(365)");

    std::shared_ptr<lt::torrent_info> torrent;
    try {
        torrent = LoadTorrentResource(m_torrentBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    download_filename = torrent->name();
    m_totalSize = torrent->total_size();
    m_host.AppendEngineLogA("download_filename : " + download_filename + "..............(388)");
    RemoveLeftTemporaries(ResumeSavePath(save_path_str, download_filename));

    // The first resume file that is this torrent's, newest first.
    lt::add_torrent_params params;
    for (const std::string& resumeLoadPath : ResumeLoadPaths(save_path_str, download_filename)) {
        m_host.AppendEngineLogA("filename:" + resumeLoadPath + "..............(394)");
        std::vector<char> resume;
        std::error_code readError;
        lt::error_code decodeError;
        if (load_file(resumeLoadPath, resume, readError) == 0)
            params = DecodeResume(resume, *torrent, decodeError);
        if (!readError && !decodeError)
            break;
        const std::string reason = readError ? readError.message() : decodeError.message();
        m_host.AppendEngineLogA(reason + "..............ec load_file error (402)");
    }

    m_piecesResumedWith = params.have_pieces.count();
    params.ti = torrent;
    params.save_path = save_path_str;
    params.storage_mode = lt::storage_mode_sparse;
    // Restored flags may say paused (resume data saved after a pause); the
    // torrent is auto-managed, so the session's queue starts it either way.
    params.flags &= ~(lt::torrent_flags::duplicate_is_error | lt::torrent_flags::seed_mode
                      | lt::torrent_flags::upload_mode | lt::torrent_flags::stop_when_ready);
    params.flags |= lt::torrent_flags::paused | lt::torrent_flags::auto_managed;

    lt::error_code ec;
    const lt::torrent_handle handle = session.add_torrent(std::move(params), ec);
    if (ec) {
        m_host.AppendEngineLogA("ailed to add torrent:" + ec.message() + "..............ec error add_torrent(417)");
        return std::nullopt;
    }

    handle.set_max_connections(TorrentConnectionLimit);
    handle.set_max_uploads(-1);
    handle.set_upload_limit(-1);
    handle.set_download_limit(-1);
    return handle;
}
