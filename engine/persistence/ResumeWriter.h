#pragma once

#include "BackgroundWrite.h"
#include "trust/PayloadStamp.h"
#include "trust/PayloadVouching.h"
#include "trust/WrittenFiles.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writing one resume file, off the window's thread.

// One resume file to write: the resume data, and the payload it counts.
struct ResumeFileJob {
    lt::add_torrent_params params;
    // The torrent whose files the payload is; its file names live in it.
    std::shared_ptr<const lt::torrent_info> torrent;
    std::string savePath;
    std::string resumePath;
    Vouching vouching = Vouching::FreshStamp;
    PayloadStamp keptStamp; // for Vouching::KeptStamp
    // The files libtorrent writes: a file that is no longer one of them gets
    // no stamp that vouches.
    std::shared_ptr<const WrittenFiles> written;
};

// What became of a resume file: written (with the stamp it carries, if any),
// or the reason it was not.
struct ResumeWriteResult {
    std::string failure; // the engine log's line
    // The system's reason when the payload itself did not reach the disk.
    std::error_code payloadLost;
    std::optional<PayloadStamp> stamp;
    // The payload's files that are not the ones libtorrent wrote.
    std::vector<std::string> changed;
    bool Written() const { return failure.empty(); }
};

// Flushes the job's payload to disk, stamps it as the job and the trust in
// the payload say, and writes the resume file atomically.
ResumeWriteResult WriteResumeFileJob(const ResumeFileJob& job);

// Writes resume files one at a time on a thread of its own: flushing a minute
// of downloaded data can take the disk a second or more (several on a hard
// disk), which the window's thread must not spend.
class ResumeWriter {
public:
    bool Busy() const { return m_write && !m_write->Done(); }
    // Starts writing `job`; the writer must not be busy.
    void Start(ResumeFileJob job);
    // The result of the write that has finished since the last call, if one has.
    std::optional<ResumeWriteResult> TakeFinished();
    // Waits for the write in progress, if any, until `deadline`, and gives its
    // result; none when there was none, or it did not end by then: it is then
    // left to end on its own, and the writer stays busy.
    std::optional<ResumeWriteResult> WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    std::optional<BackgroundWrite<ResumeWriteResult>> m_write;
};
