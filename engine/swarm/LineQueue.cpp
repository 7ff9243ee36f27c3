#include "LineQueue.h"

#include <algorithm>

namespace {

// Fewer samples in a second than this say nothing: uTP carries little.
constexpr std::int64_t kFewestSamples = 50;
// Shares of uTP's samples above its target that say long, and short.
constexpr double kLongShare = 0.5;
constexpr double kShortShare = 0.25;

} // namespace

LineQueue QueueFromRoundTrips(std::vector<std::chrono::microseconds> queues, std::chrono::milliseconds utpTarget)
{
    if (queues.empty())
        return {};
    // The lower middle of an even count: of two connections, the one whose
    // peer's end does not queue.
    const auto middle = queues.begin() + static_cast<std::ptrdiff_t>((queues.size() - 1) / 2);
    std::nth_element(queues.begin(), middle, queues.end());
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(*middle);
    const auto notShort = utpTarget * 3 / 4;
    const QueueLength length = delay < notShort                ? QueueLength::Short
                               : delay * 2 > utpTarget * 3 ? QueueLength::Long
                                                           : QueueLength::Moderate;
    return {length, delay, notShort};
}

LineQueue QueueFromUtpSamples(std::int64_t above, std::int64_t samples)
{
    if (samples < kFewestSamples)
        return {};
    const auto share = static_cast<double>(above) / static_cast<double>(samples);
    return {share > kLongShare ? QueueLength::Long : share < kShortShare ? QueueLength::Short : QueueLength::Moderate,
            std::nullopt};
}
