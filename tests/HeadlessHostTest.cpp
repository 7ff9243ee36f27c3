#include "support/WakeCheck.h"

#include <CommandLine.h>
#include <HeadlessHost.h>
#include <SettingsFile.h>

#include <gtest/gtest.h>

namespace {

// With --quit-when-done the program ends once the torrent seeds and the
// completion has been handled, in whichever order the engine sees the two:
// its live state can reach seeding before the "finished" alert is taken.
TEST(HeadlessHost, QuitsWhenDoneOnlyAfterTheCompletion)
{
    CommandLine options;
    options.quitWhenDone = options.headless = true;
    const SettingsFile settings("/nonexistent/download_save.ini");

    HeadlessHost seedingFirst(options, settings);
    seedingFirst.m_state.Begin();
    seedingFirst.m_state.Seeding();
    seedingFirst.ShowSeedingControls();
    EXPECT_EQ(seedingFirst.m_state, bt_seeding) << "the completion is still to come";
    EXPECT_FALSE(seedingFirst.AskYesNo("下載完成", "檔案已經下載完成，是否要打開下載目錄？"));
    seedingFirst.ShowSeedingControls();
    EXPECT_EQ(seedingFirst.m_state, bt_quit);

    HeadlessHost completionFirst(options, settings);
    completionFirst.AskYesNo("下載完成", "檔案已經下載完成，是否要打開下載目錄？");
    completionFirst.ShowSeedingControls();
    EXPECT_EQ(completionFirst.m_state, bt_quit);
    EXPECT_TRUE(completionFirst.Completed());
}

// The engine's rest ends when libtorrent queues an alert; a wake between two
// rests ends only the next one.
TEST(HeadlessHost, AWakeEndsTheEnginesRest)
{
    CommandLine options;
    options.headless = true;
    const SettingsFile settings("/nonexistent/download_save.ini");
    HeadlessHost host(options, settings);
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(WakeFromAnotherThreadEndsTheRest(host)) << round;

    const auto started = std::chrono::steady_clock::now();
    host.Rest(std::chrono::milliseconds(50));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50)) << "no wake was left over";
}

} // namespace
