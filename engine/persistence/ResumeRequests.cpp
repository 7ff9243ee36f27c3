#include "ResumeRequests.h"

#include <utility>

void ResumeRequests::Asked()
{
    ++m_answersAwaited;
    ++m_flushesAwaited;
}

bool ResumeRequests::Answered(std::optional<lt::add_torrent_params> data)
{
    if (m_answersAwaited > 0)
        --m_answersAwaited;
    // A later answer is newer: it replaces one still waiting for its flush. A
    // failure keeps what an earlier answer brought.
    if (data)
        m_data = std::move(data);
    return m_answersAwaited == 0;
}

std::optional<lt::add_torrent_params> ResumeRequests::Flushed()
{
    if (m_flushesAwaited > 0)
        --m_flushesAwaited;
    if (m_flushesAwaited > 0 || !m_data)
        return std::nullopt;
    std::optional<lt::add_torrent_params> data = std::move(m_data);
    m_data.reset();
    return data;
}
