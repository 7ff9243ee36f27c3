/*
 * Goes through the candidate paths, newest first, reads and decodes each, and keeps one best so
 * far in `chosen`, whose decoded state is moved out to the caller at the end. A later candidate is
 * older or of the same age, so it must win through Better to take the place. If no file can be
 * used, the caller gets an empty StoredResume.
 */
#include "ResumeChoice.h"

#include "ResumeFiles.h"
#include "status/LibtorrentErrorText.h"
#include "status/TorrentName.h"
#include "trust/PayloadTrust.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <optional>
#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

struct Candidate {
    std::string path;
    StoredResume stored;
};

// Whether `a` is to be taken rather than `b`, which is newer or as old.
bool Better(const Candidate& a, const Candidate& b, const lt::file_storage& files, const PayloadStamp& now)
{
    // Vouching decides first, and the piece count counts only when both vouch or neither does. An
    // older file with 400 pieces that vouches beats a newer one with 900 that does not; if both
    // vouch, the 900 win.
    const bool aVouches = PayloadTrust::Vouches(files, a.stored.params, a.stored.payload, now);
    if (aVouches != PayloadTrust::Vouches(files, b.stored.params, b.stored.payload, now))
        return aVouches;
    // The comparison is strict so that equal counts, say 500 and 500, return false and the newer
    // file stays chosen.
    return a.stored.params.have_pieces.count() > b.stored.params.have_pieces.count();
}

} // namespace

StoredResume ChooseResumeFile(EngineHost& host, const std::string& save_path_str, const lt::torrent_info& torrent,
                              const PayloadStamp& now)
{
    std::optional<Candidate> chosen;
    for (const std::string& resumeLoadPath : ResumeLoadPaths(save_path_str, download_filename)) {
        host.AppendEngineLogA("filename:" + resumeLoadPath + "..............(394)");
        std::vector<char> resume;
        std::error_code readError;
        lt::error_code decodeError;
        StoredResume stored;
        if (load_file(resumeLoadPath, resume, readError, ResumeFileLimit(torrent)) == 0)
            stored = DecodeResume(resume, torrent, decodeError);
        if (readError || decodeError) {
            const std::string reason = readError ? ErrorText(readError) : ErrorText(decodeError);
            host.AppendEngineLogA(reason + "..............ec load_file error (402)");
            // An unusable file is only skipped, so a damaged newest file still leaves the older
            // one to start from.
            continue;
        }
        Candidate candidate{resumeLoadPath, std::move(stored)};
        if (!chosen) {
            chosen = std::move(candidate);
        } else if (Better(candidate, *chosen, torrent.files(), now)) {
            // Logged before the assignment below, which overwrites the path named here.
            host.AppendEngineLogA("resume file passed over: " + chosen->path + ", a newer one that vouches for less");
            chosen = std::move(candidate);
        } else {
            host.AppendEngineLogA("resume file passed over: " + candidate.path + ", which vouches for less");
        }
    }
    if (!chosen)
        return {};
    if (!chosen->stored.dropped.empty())
        host.AppendEngineLogA("resume file: not taken: " + Joined(chosen->stored.dropped));
    return std::move(chosen->stored);
}
