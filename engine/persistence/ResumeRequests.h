#pragma once

#include <libtorrent/add_torrent_params.hpp>

#include <optional>

// The resume-data requests of one run and libtorrent's answers to them. Each
// request is a pair: the resume data (or a failure), answered at once, and a
// flush of the payload, answered once every write queued before it is done.
// Both come in the order asked. Resume data is written at the flush of the
// last request made: an earlier request's flush may come after a later
// request's data and does not cover the pieces that data counts. Of several
// answers waiting, the newest is written.
class ResumeRequests {
public:
    // A request and its flush were asked for.
    void Asked();
    // The oldest open request was answered: with resume data to write, or
    // without (a failure, or data not to be written). True when it was the
    // last request made, whose answer is the newest.
    bool Answered(std::optional<lt::add_torrent_params> data);
    // The oldest open flush came: the resume data to write now, if it is time.
    std::optional<lt::add_torrent_params> Flushed();

    bool AnswersAwaited() const { return m_answersAwaited > 0; }
    // How many requests are yet to be answered.
    int Open() const { return m_answersAwaited; }
    // A flush is awaited for resume data that is held: writing it needs that flush.
    bool DataAwaitsFlush() const { return m_flushesAwaited > 0 && m_data.has_value(); }
    bool Underway() const { return m_answersAwaited > 0 || m_flushesAwaited > 0 || m_data.has_value(); }

private:
    int m_answersAwaited = 0;
    int m_flushesAwaited = 0;
    std::optional<lt::add_torrent_params> m_data;
};
