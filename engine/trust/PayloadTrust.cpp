#include "PayloadTrust.h"

#include "status/EngineTexts.h"
#include "status/Formatters.h"

#include <ErrorText.h>
#include <Utf8Path.h>

#include <libtorrent/download_priority.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

bool In(const lt::typed_bitfield<lt::piece_index_t>& set, lt::piece_index_t piece)
{
    return piece < set.end_index() && set[piece];
}

// Whether `resume` counts anything of a piece of `file`: the piece, or blocks of it.
bool ClaimsOf(const lt::file_storage& files, lt::file_index_t file, const lt::add_torrent_params& resume)
{
    const std::int64_t size = files.file_size(file);
    if (size == 0)
        return false;
    const lt::piece_index_t first = files.map_file(file, 0, 1).piece;
    const lt::piece_index_t last = files.map_file(file, size - 1, 1).piece;
    for (lt::piece_index_t piece = first; piece <= last; ++piece)
        if (In(resume.have_pieces, piece) || resume.unfinished_pieces.count(piece) != 0)
            return true;
    return false;
}

std::string InFolder(const std::string& path, const std::string& savePath)
{
    return Utf8FromPath(PathFromUtf8(path).lexically_relative(PathFromUtf8(savePath)));
}

std::string WhatItIs(const PathEntry& entry)
{
    switch (entry.kind) {
    case PathKind::Link: return "a link";
    case PathKind::Folder: return "a folder";
    case PathKind::Other: return "not a regular file (a FIFO, a socket or a device)";
    case PathKind::RegularFile: return "a file with " + std::to_string(entry.names) + " names (hard links)";
    case PathKind::Missing: break;
    }
    return "missing";
}

} // namespace

PhaseResult<> PayloadTrust::AdmitFolder(const lt::file_storage& files, const std::string& savePath,
                                        std::string_view pattern)
{
    const std::vector<ForeignEntry> foreign = ForeignEntries(files, savePath);
    if (foreign.empty())
        return {};
    for (const ForeignEntry& entry : foreign)
        m_host.AppendEngineLogA(entry.path + " is " + WhatItIs(entry.entry)
                                + ": the download writes only files of the save folder's own");
    return Refusal{FillIn(pattern, {InFolder(foreign.front().path, savePath)})};
}

void PayloadTrust::CutBackGrownFiles(const lt::file_storage& files, const std::string& savePath)
{
    for (const GrownFile& grown : TrimGrownFiles(files, savePath)) {
        const std::string sizes = std::to_string(grown.size) + " bytes, the torrent's " + std::to_string(grown.torrentSize);
        m_host.AppendEngineLogA(!grown.failure
                                    ? grown.path + " was longer than the torrent's file (" + sizes + "): cut back"
                                    : grown.path + " is longer than the torrent's file (" + sizes
                                          + ") and could not be cut back: " + ErrorText(grown.failure));
    }
}

bool PayloadTrust::Vouches(const lt::file_storage& files, const lt::add_torrent_params& resume,
                           const std::optional<PayloadStamp>& stamp, const PayloadStamp& now)
{
    if (!stamp || *stamp != now)
        return false;
    // A stamp that saw a file missing matches while it still is: it then
    // vouches for nothing the file would hold.
    std::size_t stamped = 0;
    for (const lt::file_index_t file : files.file_range()) {
        if (files.pad_file_at(file))
            continue;
        if (now.at(stamped++) == kMissingFile && ClaimsOf(files, file, resume))
            return false;
    }
    return true;
}

void PayloadTrust::PrepareAddition(lt::add_torrent_params& params, const std::string& savePath,
                                   const std::optional<PayloadStamp>& stamp, PayloadStamp now)
{
    m_torrent = params.ti;
    m_savePath = savePath;
    const lt::file_storage& files = m_torrent->files();
    m_written->Start(files, savePath, now);
    m_checkTorrent.reset();
    m_verifier.reset();
    m_unchecked.reset();
    m_claims = {};
    m_found = {};
    m_foundNotWhole = 0;
    m_corruptClaims.clear();
    m_completionHeld = false;
    m_completedForLibtorrent = false;
    m_checkInFullDue = false;
    m_stopDue = false;
    m_checkInFull = false;
    m_checkInFullEnded = false;
    m_filesChecked = false;
    m_checkOfComplete = false;

    const bool vouched = Vouches(files, params, stamp, now);
    const std::int64_t claimed = params.have_pieces.count();
    if (!vouched && claimed == 0) {
        // libtorrent checks the files itself when it is given no pieces at
        // all, as when there is no resume file: an empty list of pieces of
        // the torrent's length would make it take none without looking.
        if (!params.have_pieces.empty())
            m_host.AppendEngineLogA("the resume file claims no piece of the payload as it is now: the files are checked");
        params.have_pieces.clear();
        params.unfinished_pieces.clear();
    } else if (!vouched) {
        m_host.AppendEngineLogA("the payload is not what its resume file was saved with: checking the "
                                + std::to_string(claimed) + " pieces it claims while downloading");
        m_claims = params.have_pieces;
        m_found = PiecesOnDisk(files, savePath, m_claims);
        if (const int found = m_found.count(); found > 0) {
            m_host.AppendEngineLogA(std::to_string(found) + " pieces the resume file does not claim are on the disk: "
                                    "checking them too, so that they are not downloaded again");
            params.piece_priorities.assign(static_cast<std::size_t>(files.num_pieces()), lt::default_priority);
            for (const lt::piece_index_t piece : files.piece_range())
                if (m_found[piece])
                    params.piece_priorities[static_cast<std::size_t>(static_cast<int>(piece))] = lt::dont_download;
        }
        m_unchecked = std::make_shared<UncheckedClaims>(m_claims);
        GuardTorrent(params, m_unchecked);
        // The torrent gives up its v2 piece layers once added: the check needs
        // a copy that keeps them.
        m_checkTorrent = std::make_shared<const lt::torrent_info>(*m_torrent);
    }
    m_vouching.Start(std::move(now), params, vouched || claimed == 0);
}

void PayloadTrust::BeginCheck(const lt::torrent_handle& handle)
{
    // A piece found whole is handed to libtorrent with its bytes, as a peer's
    // would be: it writes them (the same bytes again) and hashes the piece
    // once more before it counts it. The call returns once libtorrent has
    // copied them, so the check reads no faster than libtorrent takes them.
    // The piece is wanted again first: libtorrent turns a download that had
    // all it wanted into one that is complete only when it gets a piece it
    // wants, so the last piece found makes it a seed as a download does.
    m_verifier = std::make_unique<PieceVerifier>(m_checkTorrent, m_savePath, m_unchecked, m_claims, m_found,
                                                 [handle](lt::piece_index_t piece, std::vector<char> bytes) {
                                                     try {
                                                         handle.piece_priority(piece, lt::default_priority);
                                                         handle.add_piece(piece, bytes.data());
                                                     } catch (const std::exception&) {
                                                         // the torrent is gone: the run is ending
                                                     }
                                                 });
    m_checkTorrent.reset();
}

void PayloadTrust::EndRun()
{
    m_verifier.reset();
    m_checkTorrent.reset();
}

// libtorrent takes no piece of ours while it checks its resume data: the
// start's check begins once it has. Where libtorrent checked every piece
// itself instead (a resume file it could not take, a check in full), what it
// has is its own: nothing is left to check.
void PayloadTrust::TorrentChecked(const lt::torrent_handle& handle, const lt::typed_bitfield<lt::piece_index_t>& pieces)
{
    m_vouching.Checked(pieces);
    if (std::exchange(m_filesChecked, false)) {
        m_checkInFullEnded = std::exchange(m_checkInFull, false);
        m_verifier.reset();
        m_checkTorrent.reset();
        ReleaseAllFound(handle);
        if (m_unchecked)
            m_unchecked->Release();
        m_vouching.Verified();
        // The files that are there now are the ones it holds.
        m_written->Rebase();
    } else if (m_checkTorrent) {
        BeginCheck(handle);
    }
}

bool PayloadTrust::ChecksPending() const
{
    return CheckUnderway() || m_completionHeld || m_checkInFullDue || m_stopDue;
}

bool PayloadTrust::CompletesNow()
{
    // The completion a check held came once the torrent had every piece;
    // libtorrent's own word of that, which may come after, is the same one.
    if (std::exchange(m_completedForLibtorrent, false))
        return false;
    if (ChecksPending()) {
        m_completionHeld = true;
        return false;
    }
    if (!FilesStillWritten())
        return false;
    return !std::exchange(m_checkOfComplete, false);
}

bool PayloadTrust::FilesStillWritten()
{
    CutBackGrownFiles(m_torrent->files(), m_savePath);
    const std::vector<std::string> changed = m_written->Changed();
    FilesChanged(changed);
    return changed.empty();
}

void PayloadTrust::FilesChanged(const std::vector<std::string>& paths)
{
    // A check in full would read, and a download write, through a link that
    // now stands in a file's place.
    if (paths.empty() || StopForForeignEntries())
        return;
    for (const std::string& path : paths)
        m_host.AppendEngineLogA(path + " is not the file the download wrote (another program replaced or removed it):"
                                       " checking the payload in full");
    m_checkInFullDue = true;
}

// A claimed piece that did not match is not the only one that may be wrong:
// libtorrent checks the whole payload and fetches again what is missing.
PayloadTrust::Verdict PayloadTrust::Settle(const lt::torrent_handle& handle)
{
    if (const Verdict due = TakeDue(); due != Verdict::Nothing) {
        m_completionHeld = false;
        return due;
    }
    if (m_verifier) {
        const std::vector<lt::piece_index_t> notWhole = m_verifier->TakeNotWhole();
        m_foundNotWhole += static_cast<int>(notWhole.size());
        ReleaseFound(handle, notWhole);
        if (!m_verifier->Done())
            return Verdict::Nothing;
        const std::vector<lt::piece_index_t> failed = m_verifier->Failed();
        const int claimed = m_verifier->Claimed();
        const int found = m_verifier->Found();
        m_verifier.reset();
        if (found > 0)
            m_host.AppendEngineLogA(std::to_string(found - m_foundNotWhole) + " of the " + std::to_string(found)
                                    + " pieces found on the disk are whole: taken instead of downloaded");
        ReleaseAllFound(handle);
        if (const long long turnedDown = m_unchecked->TurnedDownCount(); turnedDown > 0)
            m_host.AppendEngineLogA("requests of peers for pieces not yet checked, turned down meanwhile: "
                                    + std::to_string(turnedDown));
        if (!failed.empty()) {
            m_host.AppendEngineLogA("corrupt data in " + std::to_string(failed.size()) + " of the "
                                    + std::to_string(claimed)
                                    + " pieces the resume file claimed: checking the payload in full");
            m_corruptClaims = failed;
            m_completionHeld = false;
            return Verdict::CheckInFull;
        }
        m_host.AppendEngineLogA("the " + std::to_string(claimed) + " pieces the resume file claimed are whole");
        m_vouching.Verified();
    }
    if (!std::exchange(m_completionHeld, false))
        return Verdict::Nothing;
    // Pieces found whole may still be on their way into libtorrent: until it
    // has every one, its finished download is called again once it has.
    if (!handle.status(lt::status_flags_t{}).is_seeding)
        return Verdict::Nothing;
    if (!FilesStillWritten())
        return TakeDue();
    m_completedForLibtorrent = true;
    return Verdict::Complete;
}

PayloadTrust::Verdict PayloadTrust::TakeDue()
{
    const Verdict due = m_stopDue ? Verdict::StopWriting : m_checkInFullDue ? Verdict::CheckInFull : Verdict::Nothing;
    m_stopDue = false;
    m_checkInFullDue = false;
    return due;
}

void PayloadTrust::ReleaseFound(const lt::torrent_handle& handle, const std::vector<lt::piece_index_t>& pieces)
{
    std::vector<std::pair<lt::piece_index_t, lt::download_priority_t>> released;
    for (const lt::piece_index_t piece : pieces) {
        if (In(m_found, piece)) {
            m_found.clear_bit(piece);
            released.emplace_back(piece, lt::default_priority);
        }
    }
    if (!released.empty())
        handle.prioritize_pieces(released);
}

void PayloadTrust::ReleaseAllFound(const lt::torrent_handle& handle)
{
    std::vector<lt::piece_index_t> found;
    for (const lt::piece_index_t piece : m_found.range())
        if (m_found[piece])
            found.push_back(piece);
    ReleaseFound(handle, found);
}

void PayloadTrust::CheckInFull(const lt::torrent_handle& handle, bool asked)
{
    if (asked) {
        m_host.AppendEngineLogA("checking the payload in full, as the user asked");
        m_checkOfComplete = handle.status(lt::status_flags_t{}).is_finished;
    }
    // The check in full covers what the start's check would, and libtorrent's
    // check forgets the pieces' priorities: the found pieces go back first.
    m_verifier.reset();
    m_checkTorrent.reset();
    ReleaseAllFound(handle);
    m_completionHeld = false;
    m_completedForLibtorrent = false;
    m_checkInFullDue = false;
    m_checkInFull = true;
    m_vouching.Verified();
    handle.force_recheck();
}

bool PayloadTrust::StopForForeignEntries()
{
    const std::vector<ForeignEntry> foreign = ForeignEntries(m_torrent->files(), m_savePath);
    if (foreign.empty() || m_stopDue)
        return !foreign.empty();
    for (const ForeignEntry& entry : foreign)
        m_host.AppendEngineLogA(entry.path + " is " + WhatItIs(entry.entry)
                                + " now: the download writes nothing more until it is gone");
    m_stopReason = FillIn(kForeignEntryReason, {InFolder(foreign.front().path, m_savePath)});
    m_stopDue = true;
    return true;
}

void PayloadTrust::ResumeFileWritten(const std::optional<PayloadStamp>& stamp, const std::vector<std::string>& changed)
{
    if (stamp)
        m_vouching.Written(*stamp);
    // Resume data asked for as a check in full began is of the payload the
    // check is about to look at: its files' changes are the check's matter.
    if (!m_checkInFull && !m_checkInFullDue && !m_stopDue)
        FilesChanged(changed);
}

PayloadTrust::ResumeStamp PayloadTrust::StampForResumeFile(Vouching vouching, const PayloadStamp& kept,
                                                           const lt::file_storage& files, const std::string& savePath,
                                                           const WrittenFiles& written)
{
    std::vector<std::string> changed = written.Changed();
    if (!changed.empty())
        return {std::nullopt, std::move(changed)};
    if (vouching == Vouching::FreshStamp)
        return {StampPayload(files, savePath), {}};
    if (vouching == Vouching::KeptStamp)
        return {kept, {}};
    return {};
}
