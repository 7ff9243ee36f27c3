/*
 * Tests how uploads are held back when the line queues. Round trips or uTP delay samples are first
 * reduced to a LineQueue, then NextUplinkHold combines it with the previous hold and the upload
 * rates to give the next hold. Everything is passed in as plain values, so no socket or clock is
 * involved. The last test feeds each hold back into the next call, as the state carries over from
 * second to second.
 */
#include <swarm/LineQueue.h>
#include <swarm/UplinkGuard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// The bounds in the first table follow from this: below 30 ms (three quarters) is short, above 60
// ms (one and a half times) is long, and both bounds themselves are moderate.
constexpr auto kUtpTarget = 40ms;

// The queue that our TCP connections' round trips tell, against uTP's target of 40 ms.
TEST(UplinkHold, ReadsTheQueueFromTheMiddleConnection)
{
    const struct {
        const char* name;
        // The middle value decides, so a single odd connection cannot: 300, 2 and 3 ms give 3 ms.
        // Of two, the lower one counts.
        std::vector<microseconds> queues;
        LineQueue line;
    } cases[] = {
        {"no connection: nothing known", {}, {}},
        {"every connection queues: long", {470ms, 480ms, 450ms}, {QueueLength::Long, 470ms, 30ms}},
        {"one peer's own downlink queues: short", {300ms, 2ms, 3ms}, {QueueLength::Short, 3ms, 30ms}},
        {"one connection made in a long queue: still long", {0ms, 400ms, 410ms}, {QueueLength::Long, 400ms, 30ms}},
        {"of two, the one that does not queue", {500ms, 10ms}, {QueueLength::Short, 10ms, 30ms}},
        {"uTP at its own target: moderate", {42ms, 45ms, 38ms}, {QueueLength::Moderate, 42ms, 30ms}},
        {"half as much again as the target: still moderate", {60ms}, {QueueLength::Moderate, 60ms, 30ms}},
        {"beyond it: long", {61ms}, {QueueLength::Long, 61ms, 30ms}},
        {"three quarters of the target: moderate", {30ms}, {QueueLength::Moderate, 30ms, 30ms}},
        {"under it: short", {29ms}, {QueueLength::Short, 29ms, 30ms}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueFromRoundTrips(c.queues, kUtpTarget), c.line) << c.name;
}

// The queue that a second of uTP's delay samples tells.
TEST(UplinkHold, ReadsTheQueueFromUtpSamplesWhereTcpTellsNothing)
{
    const struct {
        const char* name;
        // The share above the target decides: 900 of 1000 is long, 100 is short, 400 lies between.
        // Twenty samples say nothing, even with all of them above.
        std::int64_t above, samples;
        QueueLength length;
    } cases[] = {
        {"most above the target: long", 900, 1000, QueueLength::Long},
        {"few above: short", 100, 1000, QueueLength::Short},
        {"uTP at its own target: moderate", 400, 1000, QueueLength::Moderate},
        {"too few samples to tell", 20, 20, QueueLength::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueFromUtpSamples(c.above, c.samples), (LineQueue{c.length, std::nullopt})) << c.name;
}

// A second of uploads across the line and its queue, and the hold that follows.
TEST(UplinkHold, FollowsTheLinesQueue)
{
    const LineQueue longQueue{QueueLength::Long, 300ms, 30ms};
    const LineQueue fullBuffer{QueueLength::Long, 500ms, 30ms};
    const LineQueue barelyLong{QueueLength::Long, 61ms, 30ms};
    // Samples give a length but no delay, so the cut cannot scale with the queue and is a fixed 5
    // %.
    const LineQueue utpSaysLong{QueueLength::Long, std::nullopt};
    const LineQueue shortQueue{QueueLength::Short, 5ms, 30ms};
    const LineQueue atUtpTarget{QueueLength::Moderate, 40ms, 30ms};
    const LineQueue utpSaysModerate{QueueLength::Moderate, std::nullopt};
    const LineQueue unknown{};
    // The values are the limit, the rate at which the hold began, the rate at which the line last
    // queued, and the last delay. Half the second is the lowest the limit may go; 95 % of the
    // third is where quick easing stops.
    const UplinkHold heldFar{500'000, 1'000'000, 1'000'000, 20ms};
    const UplinkHold heldNear{950'000, 1'250'000, 1'000'000, 20ms};
    const UplinkHold heldAtTarget{1'000'000, 1'250'000, 1'000'000, 40ms};
    const UplinkHold heldBelowTarget{1'000'000, 1'250'000, 1'000'000, 30ms};
    const struct {
        const char* name;
        UplinkHold hold;
        LineQueue queue;
        // The whole upload rate, then TCP's part of it. With no TCP part there is no hold, however
        // long the queue.
        int rate, tcpRate;
        // 0 means no hold. A long queue cuts the rate by its delay as a share of a second: 300 ms
        // takes 30 % off 1'250'000, leaving 875'000. Cut again from 870'000 that would be 609'000,
        // so half of 1'250'000 applies instead: 625'000.
        int limit;
    } cases[] = {
        {"a long queue, nothing held yet: held below the rate by the queue's length", {}, longQueue, 1'250'000, 600'000,
         875'000},
        {"a full buffer: held to half", {}, fullBuffer, 1'250'000, 600'000, 625'000},
        {"a queue barely long: held by its length, 6 %", {}, barelyLong, 1'000'000, 1'000'000, 939'000},
        {"uTP's samples say long: held by 5 %", {}, utpSaysLong, 1'000'000, 500'000, 950'000},
        {"still long under a hold: held lower", {875'000, 1'250'000, 1'250'000, 300ms}, longQueue, 870'000, 400'000,
         625'000},
        {"never below half of where the hold began", {625'000, 1'250'000, 700'000, 500ms}, fullBuffer, 620'000,
         300'000, 625'000},
        {"a trickle: held at the floor", {}, fullBuffer, 15'000, 10'000, 20'000},
        {"no TCP uploads: nothing to hold or pace", {}, fullBuffer, 1'250'000, 0, 0},
        {"a hold whose TCP peers went quiet is lifted", heldFar, fullBuffer, 1'000'000, 0, 0},
        {"short, far below where the line queued: eased by a quarter", heldFar, shortQueue, 500'000, 200'000, 625'000},
        {"short, just below it: eased to 95 % of it", {900'000, 1'250'000, 1'000'000, 20ms}, shortQueue, 900'000,
         400'000, 950'000},
        {"short, near where the line queued: eased by 1 %", heldNear, shortQueue, 950'000, 400'000, 959'500},
        {"short, the hold far from used: lifted", {900'000, 1'250'000, 1'000'000, 20ms}, shortQueue, 500'000, 200'000,
         0},
        {"nothing known under a hold: eased", heldFar, unknown, 500'000, 200'000, 625'000},
        {"uTP keeps the queue at its own target, the hold not binding: kept", heldAtTarget, atUtpTarget, 800'000,
         400'000, 1'000'000},
        {"uTP's samples at its own target: kept", heldAtTarget, utpSaysModerate, 1'000'000, 500'000, 1'000'000},
        {"a moderate queue under a binding hold: drained towards short", heldAtTarget, atUtpTarget, 1'000'000,
         500'000, 995'000},
        {"a moderate queue that grows by 10 ms a second: held by 1 % more", heldBelowTarget, atUtpTarget, 1'000'000,
         500'000, 985'000},
        {"a moderate queue that shrinks: kept", {700'000, 1'250'000, 1'000'000, 50ms}, atUtpTarget, 700'000, 250'000,
         700'000},
        {"short with nothing held: nothing", {}, shortQueue, 1'250'000, 600'000, 0},
        {"moderate with nothing held: nothing", {.delay = 30ms}, atUtpTarget, 1'250'000, 600'000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextUplinkHold(c.hold, c.queue, c.rate, c.tcpRate, 1.0).limit, c.limit) << c.name;
}

// From the deepest hold, a queue that stays short brings uploads back to
// what the line took when it last queued within ten seconds.
TEST(UplinkHold, ComesBackToTheLinesRateWithinTenSecondsOfAShortQueue)
{
    // 500 ms cuts the rate to 625'000, the lowest this hold can go.
    UplinkHold hold = NextUplinkHold({}, {QueueLength::Long, 500ms}, 1'250'000, 1'250'000, 1.0);
    int seconds = 0;
    // The rate passed equals the limit, so the hold counts as used and is eased rather than
    // lifted. Quarter steps give 781'250 and 976'562, the next stops at 95 % (1'187'500), and 1 %
    // steps pass 1'250'000 in the ninth second. The bound of 60 ends the loop if the limit never
    // gets there.
    for (; hold.limit != 0 && hold.limit < 1'250'000 && seconds < 60; ++seconds)
        hold = NextUplinkHold(hold, {QueueLength::Short, 5ms}, hold.limit, hold.limit / 2, 1.0);
    EXPECT_LE(seconds, 10);
}

} // namespace
