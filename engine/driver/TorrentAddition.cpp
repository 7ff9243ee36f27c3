/*
 * Takes one start from the metainfo to a torrent handle, as a chain in which a failed step returns
 * a Refusal with the text for the status line. The folder is admitted before its files are cut
 * back, and the stamp taken after the cut serves twice: to choose the resume file, then to prepare
 * the addition.
 */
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

PhaseResult<AddedTorrent> AddEmbeddedTorrent(EngineHost& host, lt::session& session, const std::string& save_path_str,
                                             std::span<const char> torrentBytes, PayloadTrust& trust)
{
    host.AppendEngineLogA("save_path_str:" + save_path_str + "..............(365)");

    std::shared_ptr<lt::torrent_info> torrent;
    try {
        torrent = LoadTorrentResource(torrentBytes);
    } catch (const std::exception& e) {
        return Refusal{FillIn(kStartFailedStatus, {e.what()})};
    }
    // Not a local: it keeps this name even when a later step refuses the start.
    download_filename = torrent->name();
    host.AppendEngineLogA("download_filename : " + download_filename + "..............(388)");
    RemoveLeftTemporaries(ResumeSavePath(save_path_str, download_filename));

    if (PhaseResult<> admitted = trust.AdmitFolder(torrent->files(), save_path_str, kForeignEntryStatus); !admitted)
        return std::move(admitted.refusal());
    // Before anything is stamped or checked: the bytes past a file's end are
    // no part of the installer.
    trust.CutBackGrownFiles(torrent->files(), save_path_str);
    // Stamped after the cut, so that the stamp describes the files as they are left.
    PayloadStamp now = StampPayload(torrent->files(), save_path_str);
    StoredResume stored = ChooseResumeFile(host, save_path_str, *torrent, now);
    if (PhaseResult<> room = ShortOfRoom(host, torrent->files(), save_path_str, kNoRoomToStartStatus); !room)
        return std::move(room.refusal());

    // Passes a copy of the torrent pointer, because total_size() is still read from it below.
    lt::add_torrent_params params = AdditionParams(std::move(stored.params), torrent, save_path_str);
    trust.PrepareAddition(params, save_path_str, stored.payload, std::move(now));
    lt::error_code ec;
    AddedTorrent added{session.add_torrent(std::move(params), ec), torrent->total_size()};
    // This overload reports failure through ec instead of throwing, so the handle is used only
    // after this test.
    if (ec) {
        host.AppendEngineLogA("ailed to add torrent:" + ErrorText(ec) + "..............ec error add_torrent(417)");
        return Refusal{FillIn(kStartFailedStatus, {ErrorText(ec)})};
    }
    added.handle.set_max_connections(TorrentConnectionLimit);
    // Minus one means no limit of the torrent's own; the session's limits still apply.
    added.handle.set_max_uploads(-1);
    added.handle.set_upload_limit(-1);
    added.handle.set_download_limit(-1);
    return added;
}
