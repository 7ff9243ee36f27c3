#include "ResumeWriter.h"

#include "StoredState.h"

#include <ErrorText.h>
#include <WholeFile.h>

#include <chrono>
#include <system_error>
#include <utility>

ResumeWriteResult WriteResumeFileJob(const ResumeFileJob& job)
{
    const lt::file_storage& files = job.torrent->files();
    if (const auto lost = SyncPayload(files, job.savePath))
        return {"the payload did not reach the disk, resume file not written: " + lost->path + ": "
                    + ErrorText(lost->reason),
                lost->reason, std::nullopt};
    std::optional<PayloadStamp> stamp;
    if (job.vouching == Vouching::FreshStamp)
        stamp = StampPayload(files, job.savePath);
    else if (job.vouching == Vouching::KeptStamp)
        stamp = job.keptStamp;
    std::error_code ec;
    if (SaveFile(job.resumePath, EncodeResume(job.params, stamp), ec) != 0)
        return {"cannot write " + job.resumePath + ": " + ErrorText(ec), {}, std::nullopt};
    return {{}, {}, std::move(stamp)};
}

bool ResumeWriter::Busy() const
{
    return m_write.valid() && m_write.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void ResumeWriter::Start(ResumeFileJob job)
{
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
