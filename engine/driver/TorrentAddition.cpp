#include "TorrentAddition.h"

#include "DiskRoom.h"
#include "TorrentSource.h"
#include "persistence/ResumeChoice.h"
#include "persistence/ResumeFiles.h"
#include "persistence/StoredState.h"
#include "status/EngineTexts.h"
#include "status/Formatters.h"
#include "status/LibtorrentErrorText.h"
#include "status/TorrentName.h"

#include <WholeFile.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>

namespace {

// A file longer than the torrent's is cut back before anything is stamped or
// checked: the bytes past its end are no part of the installer.
void CutBackGrownFiles(EngineHost& host, const lt::torrent_info& torrent, const std::string& savePath)
{
    for (const GrownFile& grown : TrimGrownFiles(torrent.files(), savePath)) {
        const std::string sizes = std::to_string(grown.size) + " bytes, the torrent's " + std::to_string(grown.torrentSize);
        host.AppendEngineLogA(!grown.failure
                                  ? grown.path + " was longer than the torrent's file (" + sizes + "): cut back"
                                  : grown.path + " is longer than the torrent's file (" + sizes
                                        + ") and could not be cut back: " + ErrorText(grown.failure));
    }
}

// A resume file vouches only for the payload it was saved with. Where the
// payload's files have changed since (a crash after libtorrent wrote more,
// another program at work), the pieces it claims are still taken, so that the
// download goes on at once, but checked while it downloads: the download is
// called complete only once they are. False when they are to be checked.
bool VouchForPayload(EngineHost& host, const StoredResume& stored, PayloadStamp now, ResumeSaver& resume)
{
    const std::int64_t claimed = stored.params.have_pieces.count();
    // The blocks of unfinished pieces need no check of their own: libtorrent
    // hashes each piece once it is complete.
    const bool vouched = claimed == 0 || (stored.payload && *stored.payload == now);
    resume.StartRun(std::move(now), stored.params, vouched);
    if (!vouched)
        host.AppendEngineLogA("the payload is not what its resume file was saved with: checking the "
                              + std::to_string(claimed) + " pieces it claims while downloading");
    return vouched;
}

} // namespace

PhaseResult<AddedTorrent> AddEmbeddedTorrent(EngineHost& host, lt::session& session, const std::string& save_path_str,
                                             std::span<const char> torrentBytes, ResumeSaver& resume)
{
    host.AppendEngineLogA("save_path_str:" + save_path_str + "..............(365)");

    std::shared_ptr<lt::torrent_info> torrent;
    try {
        torrent = LoadTorrentResource(torrentBytes);
    } catch (const std::exception& e) {
        return Refusal{FillIn(kStartFailedStatus, {e.what()})};
    }
    download_filename = torrent->name();
    host.AppendEngineLogA("download_filename : " + download_filename + "..............(388)");
    RemoveLeftTemporaries(ResumeSavePath(save_path_str, download_filename));

    CutBackGrownFiles(host, *torrent, save_path_str);
    PayloadStamp now = StampPayload(torrent->files(), save_path_str);
    StoredResume stored = ChooseResumeFile(host, save_path_str, *torrent, now);
    if (PhaseResult<> room = ShortOfRoom(host, torrent->files(), save_path_str, kNoRoomToStartStatus); !room)
        return std::move(room.refusal());

    const bool checkClaims = !VouchForPayload(host, stored, std::move(now), resume);
    // The torrent gives up its v2 piece layers once added: the check of the
    // claimed pieces needs a copy that keeps them.
    const auto claimsTorrent = checkClaims ? std::make_shared<const lt::torrent_info>(*torrent) : nullptr;
    const lt::typed_bitfield<lt::piece_index_t> claims = stored.params.have_pieces;
    lt::add_torrent_params params = AdditionParams(std::move(stored.params), torrent, save_path_str);
    const auto unchecked = checkClaims ? std::make_shared<UncheckedClaims>(claims) : nullptr;
    if (unchecked)
        GuardTorrent(params, unchecked);
    lt::error_code ec;
    AddedTorrent added{session.add_torrent(std::move(params), ec), torrent->total_size(), nullptr, unchecked};
    if (ec) {
        host.AppendEngineLogA("ailed to add torrent:" + ErrorText(ec) + "..............ec error add_torrent(417)");
        return Refusal{FillIn(kStartFailedStatus, {ErrorText(ec)})};
    }
    if (checkClaims)
        added.claimsCheck = std::make_unique<PieceVerifier>(claimsTorrent, save_path_str, unchecked, claims);

    added.handle.set_max_connections(TorrentConnectionLimit);
    added.handle.set_max_uploads(-1);
    added.handle.set_upload_limit(-1);
    added.handle.set_download_limit(-1);
    return added;
}
