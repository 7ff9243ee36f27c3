#pragma once

#include <libtorrent/alert.hpp>
#include <libtorrent/session.hpp>

#include <vector>

// Hands out the session's alerts one at a time. libtorrent delivers them in
// batches and frees a batch at the next pop_alerts, so a batch is fetched only
// once every alert of the previous one has been handed out: alerts left over
// when the driver stops taking them stay valid for a later pass.
class AlertQueue {
public:
    explicit AlertQueue(lt::session& session) : m_session(session) {}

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
