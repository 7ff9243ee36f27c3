#include <swarm/SwarmContact.h>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The clocks at the end of the last rest, at the start and the end of this
// one (100 ms asked), and how long the computer was away.
TEST(TimeAway, SeesASleepOrAStopAndNoBusyMoment)
{
    const struct {
        const char* name;
        std::chrono::milliseconds workMonotonic, workWall, restMonotonic, restWall;
        std::chrono::seconds away;
    } cases[] = {
        {"an ordinary pass", 5ms, 5ms, 100ms, 100ms, 0s},
        {"a busy machine: the rest ended 10 s late", 5ms, 5ms, 10'100ms, 10'100ms, 0s},
        {"the process stopped during the rest", 5ms, 5ms, 60'100ms, 60'100ms, 60s},
        {"the machine slept during the rest", 5ms, 5ms, 100ms, 60'100ms, 60s},
        {"the machine slept while the pass was at work", 5ms, 60'005ms, 100ms, 100ms, 60s},
        {"a question open for two minutes", 120'000ms, 120'000ms, 100ms, 100ms, 0s},
        {"the wall clock set back an hour", 5ms, -3'600'000ms, 100ms, 100ms, 0s},
    };
    const ClockReading lastEnded{std::chrono::steady_clock::time_point(1000h),
                                 std::chrono::system_clock::time_point(500'000h)};
    for (const auto& c : cases) {
        const ClockReading began{lastEnded.monotonic + c.workMonotonic, lastEnded.wall + c.workWall};
        const ClockReading ended{began.monotonic + c.restMonotonic, began.wall + c.restWall};
        EXPECT_EQ(TimeAway(lastEnded, began, ended, 100ms), c.away) << c.name;
    }
}

} // namespace
