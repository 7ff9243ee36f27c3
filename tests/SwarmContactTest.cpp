// A download picks itself up after the computer slept and after the network
// changed: the engine notices either, and reconnects to the swarm at once
// instead of waiting out libtorrent's timeouts.
#include "support/EngineRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

using SwarmContact = EngineRun;

// The whole process stopped for 35 s mid-download, as a sleeping laptop is:
// its first pass after that tells the engine log, it reconnects, and the
// download completes with the right payload. The process stops itself as a
// rest begins (where the loop spends its time), once the one who wakes it is
// on its way: on a busy machine a stop sent from outside may land while the
// pass is at work instead.
TEST_F(SwarmContact, AfterASleepTheDownloadReconnectsAndCompletes)
{
    LocalSwarm swarm({.seederUploadLimit = 1 << 20});
    ScriptedHost host(SavePath(), std::chrono::seconds(300));
    std::unique_ptr<Process> waker;
    bool rightWhenComplete = false;
    host.onQuestion = [&](ScriptedHost&) { rightWhenComplete = swarm.PayloadMatches(File(swarm.Name())); };
    host.onRest = [&](ScriptedHost& self) {
        if (waker || self.m_state != bt_running || self.LastProgress() < 20)
            return;
        waker = std::make_unique<Process>(
            std::vector<std::string>{"/bin/sh", "-c", "sleep 35; kill -CONT " + std::to_string(getpid())},
            m_leecherDir / "waker.log");
        raise(SIGSTOP);
    };
    host.onPump = [&](ScriptedHost& self) { QuitWhenSeeding(self); };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(rightWhenComplete);
    EXPECT_TRUE(host.EngineLogHas("s: reconnecting to the swarm")) << host.Transcript();
    bool away = false;
    for (const std::string& line : host.engineLog)
        away = away || line.starts_with("the computer was away for ");
    EXPECT_TRUE(away) << host.Transcript();
}

// The computer gets another address mid-download (here one more on the
// loopback device): libtorrent listens on it too, the engine takes that for a
// network change and reconnects, and the download completes.
TEST_F(SwarmContact, AfterANetworkChangeTheDownloadReconnectsAndCompletes)
{
    LocalSwarm swarm({.seederUploadLimit = 1 << 20});
    ScriptedHost host(SavePath());
    std::unique_ptr<Process> newAddress;
    host.onPump = [&](ScriptedHost& self) {
        // Once the run has settled, as a network change comes.
        if (!newAddress && self.m_state == bt_running && self.LastProgress() >= 50)
            newAddress = std::make_unique<Process>(
                std::vector<std::string>{"/sbin/ip", "addr", "add", "127.0.0.77/8", "dev", "lo"},
                m_leecherDir / "ip.log");
        QuitWhenSeeding(self);
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    ASSERT_TRUE(newAddress && newAddress->Wait(10) == 0) << ReadFile(m_leecherDir / "ip.log");
    EXPECT_TRUE(host.EngineLogHas("the network changed (listening on 127.0.0.77:6881): reconnecting to the swarm"))
        << host.Transcript();
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
}

} // namespace
