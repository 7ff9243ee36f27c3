#pragma once

#include "trust/PayloadStamp.h"
#include "trust/PayloadVouching.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/torrent_info.hpp>

#include <future>
#include <memory>
#include <optional>
#include <string>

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
};

// What became of a resume file: written (with the stamp it carries, if any),
// or the reason it was not.
struct ResumeWriteResult {
    std::string failure; // the engine log's line
    // The system's reason when the payload itself did not reach the disk.
    std::error_code payloadLost;
    std::optional<PayloadStamp> stamp;
    bool Written() const { return failure.empty(); }
};

// Flushes the job's payload to disk, stamps it as the job says, and writes the
// resume file atomically.
ResumeWriteResult WriteResumeFileJob(const ResumeFileJob& job);

// Writes resume files one at a time on a thread of its own: flushing a minute
// of downloaded data can take the disk a second or more (several on a hard
// disk), which the window's thread must not spend.
class ResumeWriter {
public:
    ResumeWriter() = default;
    ~ResumeWriter() { Wait(); }
    ResumeWriter(const ResumeWriter&) = delete;
    ResumeWriter& operator=(const ResumeWriter&) = delete;

    bool Busy() const;
    // Starts writing `job`; the writer must not be busy.
    void Start(ResumeFileJob job);
    // The result of the write that has finished since the last call, if one has.
    std::optional<ResumeWriteResult> TakeFinished();
    // Waits for the write in progress, if any, and gives its result.
    std::optional<ResumeWriteResult> Wait();

private:
    std::future<ResumeWriteResult> m_write;
};
