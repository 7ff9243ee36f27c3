/*
 * Runs a resume-file job on a background thread: flush the payload, stamp it, then save. The
 * caller polls or waits, and collects each result once.
 */
#include "ResumeWriter.h"

#include "StoredState.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <chrono>
#include <system_error>
#include <utility>

ResumeWriteResult WriteResumeFileJob(const ResumeFileJob& job)
{
    // Flushing comes first: a failure here returns before the existing resume file is touched.
    if (const auto failure = SyncPayload(job.files, job.savePath))
        return {"the payload did not reach the disk, resume file not written: " + *failure};
    std::error_code ec;
    if (SaveFile(job.resumePath, EncodeResume(job.params, StampPayload(job.files, job.savePath)), ec) != 0)
        return {"cannot write " + job.resumePath + ": " + ErrorText(ec)};
    return {};
}

bool ResumeWriter::Busy() const
{
    return m_write.valid() && m_write.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void ResumeWriter::Start(ResumeFileJob job)
{
    // Assigning over an unfinished future blocks until its job ends and drops its result, so
    // collect that first.
    m_write = std::async(std::launch::async, [job = std::move(job)] { return WriteResumeFileJob(job); });
}

std::optional<ResumeWriteResult> ResumeWriter::TakeFinished()
{
    if (!m_write.valid() || Busy())
        return std::nullopt;
    return m_write.get();
}

std::optional<ResumeWriteResult> ResumeWriter::Wait()
{
    if (!m_write.valid())
        return std::nullopt;
    return m_write.get();
}
