#pragma once

#include "PayloadStamp.h"
#include "PayloadVouching.h"
#include "PieceVerifier.h"
#include "UncheckedClaims.h"
#include "WrittenFiles.h"
#include "host/EngineHost.h"
#include "status/PhaseResult.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the program trusts of the payload in the save folder, decided here
// alone: the stamps, the hashes and the files' identities only measure, and
// the driver and the resume files act on what this says.
//
// - A start takes what a resume file claims without a check only when the
//   file vouches for the payload: this program wrote it once the payload had
//   reached the disk, and its stamp (each file's size, times and identity)
//   matches every file as it is now, none of the files it claims pieces of
//   missing.
// - Otherwise the start downloads at once and checks meanwhile the pieces the
//   file claims and every piece it does not claim whose bytes are all on the
//   disk (what was written after the last resume file, or a payload put
//   back); a claim that fails makes libtorrent check every piece. A resume
//   file that claims nothing leaves the check of the files to libtorrent, as
//   a start without one does.
// - No byte of a claimed piece goes to a peer before the piece has passed.
// - The download is complete only when libtorrent has every piece, no check
//   is under way, and each file is still the one libtorrent wrote: there, the
//   same file on its volume, no longer than the torrent's. Otherwise every
//   piece is checked again, and what is not there fetched.
// - A resume file vouches only for files that are the ones written, whose
//   writes all reached the disk, and whose claims were checked.
// - Nothing outside the save folder is cut or written: a link, a file with
//   other names elsewhere, or anything but a regular file where a file of the
//   torrent belongs refuses the start.
// What changes below the file system (a disk's own faults, bytes changed on
// the raw device) moves no stamp: only a check of the pieces sees it.
class PayloadTrust {
public:
    explicit PayloadTrust(EngineHost& host) : m_host(host) {}

    // The record of the files libtorrent writes, which the session's disk
    // access keeps up to date.
    std::shared_ptr<WrittenFiles> WrittenFilesRecord() const { return m_written; }

    // -- The start, before the torrent is added.

    // Refuses the folder when a path of the torrent's holds a link, a file
    // with other names, or a special file: the engine log names each, and the
    // refusal fills in `pattern` with the first (a start's, or a continue's).
    PhaseResult<> AdmitFolder(const lt::file_storage& files, const std::string& savePath,
                              std::string_view pattern);
    // Cuts back each file longer than the torrent's, with a line in the
    // engine log: libtorrent never writes past a file's end.
    void CutBackGrownFiles(const lt::file_storage& files, const std::string& savePath);
    // Whether resume data `resume`, saved with the payload's stamp `stamp`,
    // vouches for the payload as it is now (`now`).
    static bool Vouches(const lt::file_storage& files, const lt::add_torrent_params& resume,
                        const std::optional<PayloadStamp>& stamp, const PayloadStamp& now);
    // Makes the parameters the torrent is about to be added with (`params`,
    // holding the resume data of a file saved with `stamp`) say what the
    // start trusts of the payload as it is now (`now`): the claims of a file
    // that vouches are taken; claims that are not vouched for are taken to be
    // checked while downloading, with the pieces on the disk they leave out,
    // which are not asked of peers meanwhile; claims of nothing are dropped.
    void PrepareAddition(lt::add_torrent_params& params, const std::string& savePath,
                         const std::optional<PayloadStamp>& stamp, PayloadStamp now);

    // -- The run.

    // The run ends: what was not yet checked stays unvouched for, and the
    // next start checks it.
    void EndRun();
    // libtorrent began to check every piece of the files itself.
    void FilesBeingChecked() { m_filesChecked = true; }
    // libtorrent could not reach a file of the payload: the session's disk
    // access refuses to write through a link that stands in its place.
    void FileFailed() { StopForForeignEntries(); }
    // The torrent has checked what it was given (its resume data, or every
    // piece), and holds `pieces`.
    void TorrentChecked(const lt::torrent_handle& handle, const lt::typed_bitfield<lt::piece_index_t>& pieces);

    // Whether the download may not yet be called complete: a check of what
    // the start took on trust is under way, or its outcome not yet settled.
    bool ChecksPending() const;
    // Whether that check is reading the files, and how far it is, as a check
    // of the files would show it.
    bool CheckUnderway() const { return m_verifier != nullptr || m_checkTorrent != nullptr; }
    float CheckPercent() const { return m_verifier ? m_verifier->Percent() : 0.0f; }

    // libtorrent called the download finished: true when it is complete for
    // the user now.
    bool CompletesNow();

    // Once a pass: what is to be done about the payload now.
    enum class Verdict {
        Nothing,
        Complete,    // a completion held for the check comes now
        CheckInFull, // every piece is to be checked, and what is not there fetched
        StopWriting, // a link or a special file stands in a file's place: nothing more is written
    };
    Verdict Settle(const lt::torrent_handle& handle);
    // Why writing stopped, for the storage error's status line.
    const std::string& StopReason() const { return m_stopReason; }
    // The claimed pieces the last check found corrupt.
    const std::vector<lt::piece_index_t>& CorruptClaims() const { return m_corruptClaims; }

    // Checks every piece of the payload: libtorrent checks them all, then
    // fetches what is missing or wrong. `asked` when the user asked for it.
    void CheckInFull(const lt::torrent_handle& handle, bool asked);
    bool CheckInFullUnderway() const { return m_checkInFull; }
    // True once after the torrent's check that ended a check in full: then
    // libtorrent has only the pieces it checked itself.
    bool TakeCheckInFullEnd() { return std::exchange(m_checkInFullEnded, false); }
    // A check ended with pieces missing: the download goes on until it is
    // complete again, and then it is.
    void MissingFound()
    {
        m_checkOfComplete = false;
        m_completedForLibtorrent = false;
    }

    // -- The resume files' vouching (PayloadVouching).

    Vouching HowResumeFileVouches(const lt::add_torrent_params& resume) { return m_vouching.Prepare(resume); }
    const PayloadStamp& KeptStamp() const { return m_vouching.KeptStamp(); }
    // A resume file was written with `stamp` (none: it vouches for nothing);
    // `changed` names the files its write found not to be the ones written.
    void ResumeFileWritten(const std::optional<PayloadStamp>& stamp, const std::vector<std::string>& changed);
    // A flush of the payload failed: pages of pieces libtorrent counts may be
    // gone, so no later file of this run vouches for the payload.
    void PayloadLost() { m_vouching.Lose(); }
    // The stamp a resume file carries that is written as `vouching` says,
    // once its payload has been flushed: none when a file is not the one
    // libtorrent wrote (`changed` then names them). Any thread.
    struct ResumeStamp {
        std::optional<PayloadStamp> stamp;
        std::vector<std::string> changed;
    };
    static ResumeStamp StampForResumeFile(Vouching vouching, const PayloadStamp& kept, const lt::file_storage& files,
                                          const std::string& savePath, const WrittenFiles& written);

private:
    // Every file is the one libtorrent wrote; otherwise the engine log names
    // those that are not, and a check in full is due.
    bool FilesStillWritten();
    // Files are not the ones written: a check in full is due, or, when a link
    // or a special file now stands in a file's place, nothing more is written.
    void FilesChanged(const std::vector<std::string>& paths);
    // What was found due, once.
    Verdict TakeDue();
    // True when a link or a special file stands in a file's place: nothing
    // more is to be written.
    bool StopForForeignEntries();
    void BeginCheck(const lt::torrent_handle& handle);
    // Found pieces are asked of peers again, as any piece is.
    void ReleaseFound(const lt::torrent_handle& handle, const std::vector<lt::piece_index_t>& pieces);
    void ReleaseAllFound(const lt::torrent_handle& handle);

    EngineHost& m_host;
    std::shared_ptr<WrittenFiles> m_written = std::make_shared<WrittenFiles>();
    PayloadVouching m_vouching;
    std::shared_ptr<const lt::torrent_info> m_torrent;
    std::string m_savePath;

    // The check of what the start took on trust: prepared at the addition
    // (the torrent with its v2 piece layers, copied before libtorrent drops
    // them), begun once the torrent has checked its resume data.
    std::shared_ptr<const lt::torrent_info> m_checkTorrent;
    lt::typed_bitfield<lt::piece_index_t> m_claims;
    lt::typed_bitfield<lt::piece_index_t> m_found; // not asked of peers until checked
    std::shared_ptr<UncheckedClaims> m_unchecked;
    std::unique_ptr<PieceVerifier> m_verifier;
    int m_foundNotWhole = 0;

    std::vector<lt::piece_index_t> m_corruptClaims;
    bool m_completionHeld = false;  // libtorrent called the download finished before it was settled
    bool m_completedForLibtorrent = false; // a held completion came before libtorrent's word of it
    bool m_checkInFullDue = false;  // a file is not the one written: checked in full at the next pass
    bool m_stopDue = false;         // a file's place holds what must not be written through
    std::string m_stopReason;
    bool m_checkInFull = false;     // asked of libtorrent and not yet ended
    bool m_checkInFullEnded = false;
    bool m_filesChecked = false;    // libtorrent is checking every piece itself
    bool m_checkOfComplete = false; // the user's check began on a complete payload, and nothing is missing yet
};
