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
        if (load_file(resumeLoadPath, resume, readError, ResumeFileLimit(*torrent)) == 0)
            stored = DecodeResume(resume, *torrent, decodeError);
        if (!readError && !decodeError)
            break;
        const std::string reason = readError ? ErrorText(readError) : ErrorText(decodeError);
        m_host.AppendEngineLogA(reason + "..............ec load_file error (402)");
    }
    if (!stored.dropped.empty())
        m_host.AppendEngineLogA("resume file: not taken: " + Joined(stored.dropped));

    // The torrent gives up its v2 piece layers once added: the check of the
    // claimed pieces needs a copy that keeps them.
    const bool checkClaims = !VouchForPayload(stored.params, stored.payload, *torrent, save_path_str);
    const auto claimsTorrent = checkClaims ? std::make_shared<const lt::torrent_info>(*torrent) : nullptr;
    const lt::typed_bitfield<lt::piece_index_t> claims = stored.params.have_pieces;
    lt::error_code ec;
    const lt::torrent_handle handle = session.add_torrent(AdditionParams(std::move(stored.params), torrent, save_path_str), ec);
    if (ec) {
        m_host.AppendEngineLogA("ailed to add torrent:" + ErrorText(ec) + "..............ec error add_torrent(417)");
        FailStart(ErrorText(ec));
        return std::nullopt;
    }
    if (checkClaims)
        m_claimsCheck = std::make_unique<PieceVerifier>(claimsTorrent, save_path_str, claims);

    handle.set_max_connections(TorrentConnectionLimit);
    handle.set_max_uploads(-1);
    handle.set_upload_limit(-1);
    handle.set_download_limit(-1);
    return handle;
}

// A resume file vouches only for the payload it was saved with. Where the
// payload's files have changed since (a crash after libtorrent wrote more,
// another program at work), the pieces it claims are still taken, so that the
// download goes on at once, but checked while it downloads: the download is
// called complete only once they are. False when they are to be checked.
bool DownloadEngine::VouchForPayload(const lt::add_torrent_params& params, const std::optional<PayloadStamp>& stamp,
                                     const lt::torrent_info& torrent, const std::string& savePath)
{
    PayloadStamp now = StampPayload(torrent.files(), savePath);
    const std::int64_t claimed = params.have_pieces.count();
    // The blocks of unfinished pieces need no check of their own: libtorrent
    // hashes each piece once it is complete.
    const bool vouched = claimed == 0 || (stamp && *stamp == now);
    m_vouching.Start(std::move(now), params, vouched);
    if (!vouched)
        m_host.AppendEngineLogA("the payload is not what its resume file was saved with: checking the "
                                + std::to_string(claimed) + " pieces it claims while downloading");
    return vouched;
}
