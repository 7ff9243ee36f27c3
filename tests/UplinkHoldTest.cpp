#include <swarm/UplinkGuard.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A second of uTP's delay samples and TCP uploads, and the hold that follows.
TEST(UplinkHold, FollowsTheQueueThatUtpSees)
{
    const struct {
        const char* name;
        std::int64_t above, samples;
        int tcpRate, limit, next;
    } cases[] = {
        {"queueing, nothing held yet: held below the TCP rate", 900, 1000, 1'000'000, 0, 850'000},
        {"queueing under a hold: held lower", 900, 1000, 400'000, 500'000, 340'000},
        {"queueing with a trickle: held at the floor", 900, 1000, 10'000, 0, 20'000},
        {"queueing without TCP uploads: nothing to hold or pace", 900, 1000, 0, 0, 0},
        {"a hold whose TCP peers went quiet is lifted", 900, 1000, 0, 300'000, 0},
        {"short queue, the hold used: eased", 100, 1000, 300'000, 300'000, 315'000},
        {"short queue, the hold far from used: lifted", 100, 1000, 100'000, 300'000, 0},
        {"too few samples to tell, under a hold: eased", 10, 20, 300'000, 300'000, 315'000},
        {"too few samples to tell, nothing held: nothing", 20, 20, 1'000'000, 0, 0},
        {"between the two shares: kept", 400, 1000, 300'000, 300'000, 300'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextUplinkHold(c.above, c.samples, c.tcpRate, c.limit), c.next) << c.name;
}

} // namespace
