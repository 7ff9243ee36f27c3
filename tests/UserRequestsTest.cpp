// What the user asks for from the window's menu while the engine runs, on a
// real swarm: a speed limit, in force from the start and changed mid-download,
// and a check of the installer that fetches what another program spoilt.
#include "support/EngineRun.h"

#include <driver/DownloadEngine.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// The bytes the downloading status line shows as done ("大小:3.21MB / ..."),
// nothing for another line.
std::optional<double> BytesDone(const StatusReport& status)
{
    const std::size_t size = status.text.find("大小:");
    if (size == std::string::npos)
        return std::nullopt;
    const std::string figure = status.text.substr(size + std::string("大小:").size(), 6);
    const double units[] = {1e3, 1e6, 1e9};
    const char* suffixes[] = {"kB", "MB", "GB"};
    for (int i = 0; i < 3; ++i)
        if (figure.ends_with(suffixes[i]))
            return std::stod(figure.substr(0, 4)) * units[i];
    return std::nullopt;
}

// How fast the download goes over at least `span`, by its status lines. The
// line counts whole pieces, so the rate is taken between two moments the
// count went up.
class RateWatch {
public:
    explicit RateWatch(std::chrono::seconds span) : m_span(span) {}

    // Notes the latest status; true once the rate is known.
    bool Note(const StatusReport& status)
    {
        const std::optional<double> done = BytesDone(status);
        if (!done || *done == m_lastCount)
            return m_end.has_value();
        const bool counted = m_lastCount >= 0;
        m_lastCount = *done;
        if (!counted)
            return false; // the count at the start is in the middle of a step
        if (!m_first)
            m_first = {Clock::now(), *done};
        else if (!m_end && Clock::now() - m_first->first >= m_span)
            m_end = {Clock::now(), *done};
        return m_end.has_value();
    }

    double BytesPerSecond() const
    {
        return (m_end->second - m_first->second) / std::chrono::duration<double>(m_end->first - m_first->first).count();
    }

private:
    std::chrono::seconds m_span;
    double m_lastCount = -1;
    std::optional<std::pair<Clock::time_point, double>> m_first;
    std::optional<std::pair<Clock::time_point, double>> m_end;
};

class UserRequests : public EngineRun {};

// A download limit asked for before the start holds from the start; one
// chosen mid-download holds from then on. Each measured over some seconds,
// after a second for the limit to settle.
TEST_F(UserRequests, ADownloadLimitHoldsFromTheStartAndWhenChangedMidDownload)
{
    LocalSwarm swarm({.payloadSize = 40 << 20});
    ScriptedHost host(SavePath());
    DownloadEngine engine(host, swarm.TorrentBytes());
    engine.AskRateLimits({0, 1'000'000});

    std::optional<RateWatch> settling(std::chrono::seconds(1));
    std::optional<RateWatch> watch;
    std::vector<double> rates;
    host.onPump = [&](ScriptedHost& self) {
        if (self.m_state != bt_running || self.statuses.empty())
            return;
        if (settling) {
            if (settling->Note(self.statuses.back())) {
                settling.reset();
                watch.emplace(std::chrono::seconds(6));
            }
        } else if (watch->Note(self.statuses.back())) {
            rates.push_back(watch->BytesPerSecond());
            if (rates.size() == 2) {
                self.m_state.Quit();
                return;
            }
            engine.AskRateLimits({0, 500'000});
            EXPECT_EQ(engine.LimitsInForce(), (RateLimits{0, 500'000}));
            settling.emplace(std::chrono::seconds(1));
        }
    };
    engine.RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    ASSERT_EQ(rates.size(), 2u) << host.Transcript();
    EXPECT_NEAR(rates[0], 1'000'000, 200'000) << "limited from the start";
    EXPECT_NEAR(rates[1], 500'000, 100'000) << "limited from the menu";
    EXPECT_TRUE(host.EngineLogHas("speed limits: upload 0, download 500000 bytes per second (0: none)"));
}

struct PayloadCheck {
    const char* name;
    bool spoilt; // another program wrote zeroes over a piece before the check
};

void PrintTo(const PayloadCheck& check, std::ostream* out)
{
    *out << check.name;
}

class PayloadChecks : public UserRequests, public ::testing::WithParamInterface<PayloadCheck> {};

// A check asked for while seeding checks the files. A spoilt
// piece is fetched again, the download goes on as one (the button pauses it)
// and is complete again, with its question; an untouched payload goes back to
// seeding without a second question.
TEST_P(PayloadChecks, ACheckWhileSeedingFetchesWhatIsWrong)
{
    const PayloadCheck check = GetParam();
    LocalSwarm swarm;
    ScriptedHost host(SavePath());
    DownloadEngine engine(host, swarm.TorrentBytes());
    bool asked = false;
    std::size_t statusesBeforeCheck = 0; // the statuses once a check was asked for
    host.onPump = [&](ScriptedHost& self) {
        if (!Seeding(self))
            return;
        if (!asked && engine.CanCheckPayload()) {
            if (check.spoilt) {
                std::fstream payload(File(swarm.Name()), std::ios::in | std::ios::out | std::ios::binary);
                payload.seekp(5 << 20);
                const std::string zeroes(1 << 20, '\0');
                payload.write(zeroes.data(), static_cast<std::streamsize>(zeroes.size()));
            }
            statusesBeforeCheck = self.statuses.size();
            engine.AskPayloadCheck();
            EXPECT_FALSE(engine.CanCheckPayload()) << "one check at a time";
            asked = true;
        } else if (asked && self.questions == (check.spoilt ? 2 : 1) && self.statuses.size() > statusesBeforeCheck + 1) {
            self.m_state.Quit();
        }
    };
    engine.RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
    EXPECT_TRUE(host.EngineLogHas("checking the payload in full, as the user asked"));
    // A check of this payload takes less than a status line's tenth of a
    // second: the torrent's state tells it, which the checking line shows.
    EXPECT_TRUE(host.AlertLogHas("now state:checking_files")) << host.Transcript();
    EXPECT_EQ(host.questions, check.spoilt ? 2 : 1);
    EXPECT_EQ(host.downloadControlsShown, check.spoilt ? 1 : 0);
    EXPECT_EQ(host.EngineLogHas("corrupt data") || host.AlertLogHas("now state:downloading , prev state:checking_files"),
              check.spoilt);
}

INSTANTIATE_TEST_SUITE_P(Installer, PayloadChecks,
                         ::testing::Values(PayloadCheck{"Untouched", false}, PayloadCheck{"OnePieceSpoilt", true}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
