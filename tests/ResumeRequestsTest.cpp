// Which resume data is written when requests and their answers overlap: the
// close's own request is answered after those still queued, and its newer
// answer must win.
#include <persistence/ResumeRequests.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Resume data told apart by its count of bytes downloaded.
lt::add_torrent_params Data(std::int64_t id)
{
    lt::add_torrent_params params;
    params.total_downloaded = id;
    return params;
}

struct Step {
    enum Kind { Ask, Answer, Fail, Flush } kind;
    std::int64_t id = 0; // the data of an answer
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::int64_t> written; // the data written at each flush that writes
    bool underwayAtEnd;
};

void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class ResumeRequestSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(ResumeRequestSequences, WriteTheNewestAnswerAtTheLastFlush)
{
    ResumeRequests requests;
    std::vector<std::int64_t> written;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Ask: requests.Asked(); break;
        case Step::Answer: requests.Answered(Data(step.id)); break;
        case Step::Fail: requests.Answered(std::nullopt); break;
        case Step::Flush:
            if (const auto data = requests.Flushed())
                written.push_back(data->total_downloaded);
            break;
        }
    }
    EXPECT_EQ(written, GetParam().written);
    EXPECT_EQ(requests.Underway(), GetParam().underwayAtEnd);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Requests, ResumeRequestSequences,
    ::testing::Values(
        Sequence{"OneRequest", {{S::Ask}, {S::Answer, 1}, {S::Flush}}, {1}, false},
        // A periodic answer still queued when the close asks: the close's wins.
        Sequence{"OlderAnswerQueued", {{S::Ask}, {S::Ask}, {S::Answer, 1}, {S::Answer, 2}, {S::Flush}, {S::Flush}}, {2}, false},
        Sequence{"OlderFlushAfterNewerData", {{S::Ask}, {S::Answer, 1}, {S::Ask}, {S::Flush}, {S::Answer, 2}, {S::Flush}}, {2}, false},
        // A queued failure does not stop the close's own answer being written.
        Sequence{"OlderFailureQueued", {{S::Ask}, {S::Ask}, {S::Fail}, {S::Answer, 2}, {S::Flush}, {S::Flush}}, {2}, false},
        // The close's own answer failed: the older data it has is written.
        Sequence{"OwnAnswerFailed", {{S::Ask}, {S::Ask}, {S::Answer, 1}, {S::Fail}, {S::Flush}, {S::Flush}}, {1}, false},
        Sequence{"FlushNotYetCome", {{S::Ask}, {S::Answer, 1}}, {}, true},
        Sequence{"NothingToWrite", {{S::Ask}, {S::Fail}, {S::Flush}}, {}, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ResumeRequests, TheLastRequestsAnswerIsToldApart)
{
    ResumeRequests requests;
    requests.Asked();
    requests.Asked();
    EXPECT_FALSE(requests.Answered(Data(1)));
    EXPECT_TRUE(requests.AnswersAwaited());
    EXPECT_TRUE(requests.Answered(std::nullopt));
    EXPECT_FALSE(requests.AnswersAwaited());
    EXPECT_TRUE(requests.DataAwaitsFlush());
}

} // namespace
