/*
 * Runs one resume file write at a time in the background and hands its result back once. Start
 * fills m_write, and it stays filled until TakeFinished or WaitUntil has taken the result; a Start
 * before that would drop the earlier write's result.
 */
#include "ResumeWriter.h"

#include "StoredState.h"
#include "trust/PayloadTrust.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <system_error>
#include <utility>

ResumeWriteResult WriteResumeFileJob(const ResumeFileJob& job)
{
    const lt::file_storage& files = job.torrent->files();
    // The payload is flushed before the stamp is made and the file saved; on failure the old
    // resume file stays untouched, and the reason returned tells the caller that pages may be
    // lost.
    if (const auto lost = SyncPayload(files, job.savePath))
        return {"the payload did not reach the disk, resume file not written: " + lost->path + ": "
                    + ErrorText(lost->reason),
                lost->reason, std::nullopt, {}};
    PayloadTrust::ResumeStamp stamp =
        PayloadTrust::StampForResumeFile(job.vouching, job.keptStamp, files, job.savePath, *job.written);
    std::error_code ec;
    if (SaveFile(job.resumePath, EncodeResume(job.params, stamp.stamp), ec) != 0)
        return {"cannot write " + job.resumePath + ": " + ErrorText(ec), {}, std::nullopt, std::move(stamp.changed)};
    return {{}, {}, std::move(stamp.stamp), std::move(stamp.changed)};
}

void ResumeWriter::Start(ResumeFileJob job)
{
    m_write.emplace([job = std::move(job)] { return WriteResumeFileJob(job); });
}

std::optional<ResumeWriteResult> ResumeWriter::TakeFinished()
{
    if (!m_write || !m_write->Done())
        return std::nullopt;
    // The write is done, so this deadline of now takes the result without waiting.
    return WaitUntil(std::chrono::steady_clock::now());
}

std::optional<ResumeWriteResult> ResumeWriter::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    if (!m_write)
        return std::nullopt;
    std::optional<ResumeWriteResult> result = m_write->WaitUntil(deadline);
    if (result)
        m_write.reset(); // else it is still under way, and nothing else is written meanwhile
    return result;
}
