#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// How long the home router's queue is, as the uplink guard reads it once a
// second.
enum class QueueLength { Unknown, Short, Moderate, Long };

struct LineQueue {
    QueueLength length = QueueLength::Unknown;
    // How much the queue adds to the round trip, where TCP measured it, and
    // the least of it that is no longer short.
    std::optional<std::chrono::milliseconds> delay;
    std::chrono::milliseconds notShort{0};

    bool operator==(const LineQueue&) const = default;
};

// The queue that the program's TCP connections across the line see, each
// its smoothed round trip above the least it has seen (`queues`): the middle
// one. The home router's queue lengthens every connection's round trip; a
// queue at one peer's end (its slow downlink) lengthens that connection's
// alone, and a connection made while the queue was long took part of it for
// its least. The queue is short under three quarters of uTP's own target
// delay (`utpTarget`), and long beyond half as much again: uTP sitting at its
// target is no queue to hold TCP peers for.
LineQueue QueueFromRoundTrips(std::vector<std::chrono::microseconds> queues, std::chrono::milliseconds utpTarget);

// The queue that uTP's delay samples of a second tell: long while more than
// half of them are above uTP's target, short while fewer than a quarter are;
// too few samples say nothing. uTP's sockets take for their base the least
// delay they have seen, so one that began while the queue was long counts
// part of it as the line's own, and uTP at its own target puts a third to a
// half of its samples above it.
LineQueue QueueFromUtpSamples(std::int64_t above, std::int64_t samples);
