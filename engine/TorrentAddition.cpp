#include "DownloadEngine.h"

#include "LibtorrentErrorText.h"
#include "StoredState.h"
#include "TorrentSource.h"

#include <WholeFile.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>

namespace {

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

} // namespace

std::optional<lt::torrent_handle> DownloadEngine::AddEmbeddedTorrent(lt::session& session,
                                                                     const std::string& save_path_str)
{
    m_host.AppendEngineLogA("save_path_str:" + save_path_str + "..............(365)");

    std::shared_ptr<lt::torrent_info> torrent;
    try {
        torrent = LoadTorrentResource(m_torrentBytes);
    } catch (const std::exception& e) {
        FailStart(e.what());
        return std::nullopt;
    }
    download_filename = torrent->name();
    m_totalSize = torrent->total_size();
    m_host.AppendEngineLogA("download_filename : " + download_filename + "..............(388)");
    RemoveLeftTemporaries(ResumeSavePath(save_path_str, download_filename));

    // The first resume file that is this torrent's, newest first.
    StoredResume stored;
    for (const std::string& resumeLoadPath : ResumeLoadPaths(save_path_str, download_filename)) {
        m_host.AppendEngineLogA("filename:" + resumeLoadPath + "..............(394)");
        std::vector<char> resume;
        std::error_code readError;
        lt::error_code decodeError;
        if (load_file(resumeLoadPath, resume, readError) == 0)
            stored = DecodeResume(resume, *torrent, decodeError);
        if (!readError && !decodeError)
            break;
        const std::string reason = readError ? ErrorText(readError) : ErrorText(decodeError);
        m_host.AppendEngineLogA(reason + "..............ec load_file error (402)");
    }
    if (!stored.dropped.empty())
        m_host.AppendEngineLogA("resume file: not taken: " + Joined(stored.dropped));

    VouchForPayload(stored.params, stored.payload, *torrent, save_path_str);
    lt::error_code ec;
    const lt::torrent_handle handle = session.add_torrent(AdditionParams(std::move(stored.params), torrent, save_path_str), ec);
    if (ec) {
        m_host.AppendEngineLogA("ailed to add torrent:" + ErrorText(ec) + "..............ec error add_torrent(417)");
        FailStart(ErrorText(ec));
        return std::nullopt;
    }

    handle.set_max_connections(TorrentConnectionLimit);
    handle.set_max_uploads(-1);
    handle.set_upload_limit(-1);
    handle.set_download_limit(-1);
    return handle;
}

// A resume file vouches only for the payload it was saved with: where the
// payload's files have changed since, its pieces are not taken, and libtorrent
// checks the files in full instead. Either way the payload as it is now is
// what the run's resume files vouch for until libtorrent writes to it.
void DownloadEngine::VouchForPayload(lt::add_torrent_params& params, const std::optional<PayloadStamp>& stamp,
                                     const lt::torrent_info& torrent, const std::string& savePath)
{
    PayloadStamp now = StampPayload(torrent.files(), savePath);
    const bool claims = !params.have_pieces.none_set() || !params.unfinished_pieces.empty();
    if (claims && !(stamp && *stamp == now)) {
        m_host.AppendEngineLogA("the payload is not what its resume file was saved with: checking it in full");
        params.have_pieces.clear();
        params.unfinished_pieces.clear();
    }
    m_vouching.Start(std::move(now), params);
}
