#include "DownloadEngine.h"

#include "DiskRoom.h"
#include "EngineTexts.h"
#include "Formatters.h"
#include "LibtorrentErrorText.h"
#include "StatusLine.h"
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
        FailStart(FillIn(kStartFailedStatus, {e.what()}));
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

    if (const std::optional<std::string> shortOfRoom = ShortOfRoom(torrent->files(), save_path_str, kNoRoomToStartStatus)) {
        FailStart(*shortOfRoom);
        return std::nullopt;
    }

    // The torrent gives up its v2 piece layers once added: the check of the
    // claimed pieces needs a copy that keeps them.
    const bool checkClaims = !VouchForPayload(stored.params, stored.payload, *torrent, save_path_str);
    const auto claimsTorrent = checkClaims ? std::make_shared<const lt::torrent_info>(*torrent) : nullptr;
    const lt::typed_bitfield<lt::piece_index_t> claims = stored.params.have_pieces;
    lt::error_code ec;
    const lt::torrent_handle handle = session.add_torrent(AdditionParams(std::move(stored.params), torrent, save_path_str), ec);
    if (ec) {
        m_host.AppendEngineLogA("ailed to add torrent:" + ErrorText(ec) + "..............ec error add_torrent(417)");
        FailStart(FillIn(kStartFailedStatus, {ErrorText(ec)}));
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

// The status line when the volume of `savePath` has too little room for what
// the payload still needs (`pattern` says what cannot be done); the engine log
// has the folder and the figures.
std::optional<std::string> DownloadEngine::ShortOfRoom(const lt::file_storage& files, const std::string& savePath,
                                                       std::string_view pattern)
{
    const std::optional<DiskRoom> room = MeasureRoom(files, savePath);
    if (!room || room->Enough())
        return std::nullopt;
    m_host.AppendEngineLogA("not enough room in " + savePath + ": " + std::to_string(room->needed)
                            + " bytes still to write, " + std::to_string(room->free) + " free");
    return FillIn(pattern, {FormatSize(static_cast<float>(room->needed)), FormatSize(static_cast<float>(room->free))});
}

bool DownloadEngine::RoomToContinue()
{
    if (m_run == nullptr)
        return true;
    const lt::torrent_status status = m_run->handle.status(lt::torrent_handle::query_save_path);
    const std::optional<std::string> shortOfRoom =
        ShortOfRoom(m_run->handle.torrent_file()->files(), status.save_path, kNoRoomToContinueStatus);
    if (shortOfRoom)
        m_host.ShowStatus({*shortOfRoom, WholePercent(status.progress_ppm)});
    return !shortOfRoom;
}
