#pragma once

#include "ResumeRequests.h"
#include "ResumeWriter.h"
#include "host/EngineHost.h"
#include "trust/PayloadTrust.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AlertQueue;

// Writing the state files of a run: the resume file and the session state
// file (read back at the next start through StoredState). The resume data is
// asked for while the torrent downloads (about once a minute, when it
// changed), at completion and on the way out. libtorrent answers a request
// with the resume data, then, once every write queued before it is done, with
// the flush of the payload's files. The payload is then made to reach the
// disk, and only after that the resume file is written, with the stamp the
// trust in the payload gives it (PayloadTrust): the file never claims pieces a
// power cut has lost. Resume data with fewer pieces than the torrent had
// checked is never written. The way out waits for the disk no longer than its
// deadline.
class ResumeSaver {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    ResumeSaver(EngineHost& host, PayloadTrust& trust) : m_host(host), m_trust(trust) {}

    // How often resume data is saved while the torrent downloads (when it changed).
    void SetInterval(std::chrono::seconds interval) { m_interval = interval; }

    // A run begins.
    void StartRun();
    // A check of every piece is about to begin (not yet asked of libtorrent):
    // resume data is asked for first, so that a close during the check keeps
    // what was downloaded before it, less the claimed pieces found `corrupt`;
    // that file vouches for nothing, and the next start checks what it
    // claims. Until the check ends, resume data would count fewer pieces than
    // the last file did.
    void CheckInFullBegins(const lt::torrent_handle& handle, const std::vector<lt::piece_index_t>& corrupt);

    // Asks for resume data when the interval is up and there is something new.
    void SaveWhenDue(const lt::torrent_handle& handle);
    // Asks for resume data now (the completion).
    void Request(const lt::torrent_handle& handle);

    // libtorrent's answers.
    void OnResumeData(const lt::save_resume_data_alert& resume);
    void OnResumeFailed(const lt::save_resume_data_failed_alert& failed);
    void OnFlushed(const lt::torrent_handle& handle);
    // The torrent has checked what it was given (its resume data, or the files).
    void OnChecked(const lt::torrent_handle& handle);

    // Takes the result of a resume file written since the last call, if any,
    // and starts the write of newer resume data that waited for it.
    void Collect();
    // Waits until `deadline` for the writes in progress and waiting, and
    // takes their results.
    void Finish(Deadline deadline);
    // The system's reason, once, when a flush of the payload failed: pages of
    // pieces libtorrent counts may be gone, and the torrent must stop writing
    // until the user has seen why. No later resume file of the run vouches
    // for the payload.
    std::error_code TakePayloadLoss() { return std::exchange(m_payloadLost, std::error_code()); }

    // The way out's save: asks for the resume data and writes it once the
    // payload is on the disk, waiting until `deadline` at most. During a check
    // of the files nothing new is asked: what was asked as it began is written.
    void SaveOnTheWayOut(const lt::torrent_handle& handle, AlertQueue& alerts, Deadline deadline);
    // Writes the session state file, waiting until `deadline` at most; a
    // failure reaches the engine log.
    void SaveSessionState(const std::string& path, std::vector<char> content, Deadline deadline);

private:
    // Resume data to write, where, and whether it is from before a check in
    // full (it then vouches for nothing).
    struct Writing {
        lt::add_torrent_params resume;
        bool unvouched = false;
        std::shared_ptr<const lt::torrent_info> torrent;
        std::string savePath;
        std::string resumePath;
    };

    bool Underway() const;
    void AwaitAnswers(const lt::torrent_handle& handle, AlertQueue& alerts, Deadline deadline, bool closeAsked);
    bool TakeResumeData(const lt::save_resume_data_alert& resume);
    std::optional<lt::add_torrent_params> Writable(const lt::add_torrent_params& resume);
    void StartWrite(const lt::torrent_handle& handle, lt::add_torrent_params resume);
    void Begin(Writing writing);
    void Note(const std::optional<ResumeWriteResult>& result);

    EngineHost& m_host;
    PayloadTrust& m_trust;
    std::chrono::seconds m_interval{60};
    std::chrono::steady_clock::time_point m_lastSave;
    // Pieces the torrent had once it had checked what it was given (its resume
    // data, or the files themselves); unknown until then.
    std::optional<std::int64_t> m_piecesAccepted;
    ResumeRequests m_requests;
    ResumeWriter m_writer;
    // The newest resume data that waits for the write under way: one write at
    // a time, in the order asked for, and the newest wins.
    std::optional<Writing> m_waiting;
    bool m_saveFailed = false; // the next periodic save tries again
    bool m_savedThisRun = false;
    // The answers still to come of requests made before a check in full, the
    // pieces they count as the check began, and those found corrupt.
    int m_answersBeforeCheck = 0;
    std::optional<std::int64_t> m_acceptedBeforeCheck;
    std::vector<lt::piece_index_t> m_corruptBeforeCheck;
    bool m_writeUnvouched = false; // the data about to be written is from before a check in full
    std::error_code m_payloadLost;
};
