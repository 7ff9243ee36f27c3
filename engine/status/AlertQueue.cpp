/*
 * Hands out a fetched batch by index and asks the session for more once the index reaches its end.
 */
#include "AlertQueue.h"

AlertQueue::AlertQueue(lt::session& session, std::function<void()> onArrival) : m_session(session)
{
    m_session.set_alert_notify(std::move(onArrival));
}

AlertQueue::~AlertQueue()
{
    m_session.set_alert_notify({});
}

lt::alert* AlertQueue::Pop()
{
    if (m_next == m_batch.size()) {
        m_session.pop_alerts(&m_batch);
        m_next = 0;
        if (m_batch.empty())
            return nullptr;
    }
    return m_batch[m_next++];
}

lt::alert* AlertQueue::Wait(lt::time_duration limit)
{
    // Alerts still in the batch skip the wait: the session no longer counts them, so waiting could
    // stall with alerts in hand.
    if (m_next == m_batch.size() && m_session.wait_for_alert(limit) == nullptr)
        return nullptr;
    return Pop();
}
