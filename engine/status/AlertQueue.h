#pragma once

#include <libtorrent/alert.hpp>
#include <libtorrent/session.hpp>

#include <functional>
#include <vector>

// Hands out the session's alerts one at a time. libtorrent delivers them in
// batches and frees a batch at the next pop_alerts, so a batch is fetched only
// once every alert of the previous one has been handed out: alerts left over
// when the driver stops taking them stay valid for a later pass.
class AlertQueue {
public:
    // `onArrival` runs on libtorrent's thread whenever alerts arrive in an
    // empty queue, until the AlertQueue goes.
    AlertQueue(lt::session& session, std::function<void()> onArrival);
    ~AlertQueue();
    AlertQueue(const AlertQueue&) = delete;
    AlertQueue& operator=(const AlertQueue&) = delete;

    // The oldest queued alert, or nullptr when none is queued. The alert stays
    // valid until the call that fetches the next batch.
    lt::alert* Pop();

    // Like Pop, but waits up to `limit` for an alert to arrive.
    lt::alert* Wait(lt::time_duration limit);

private:
    lt::session& m_session;
    std::vector<lt::alert*> m_batch;
    std::size_t m_next = 0;
};
