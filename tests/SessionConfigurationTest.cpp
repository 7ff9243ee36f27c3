/*
 * Checks the settings a libtorrent session ends up with, both as its own getters report them and
 * as they show from outside. Most tests build parameters through Restored, or MakeSessionParams
 * directly, from a state file that is absent, written by the test or malformed, and compare what
 * comes out with the configured values. The announce test instead runs a whole download against a
 * small HTTP server on a second thread and reads the request it receives. Real sockets are used,
 * so the port test needs 6881 free for both families and 6882 free for IPv4.
 */
#include "support/LocalSwarm.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <WholeFile.h>
#include <driver/DownloadEngine.h>
#include <swarm/SessionConfiguration.h>
#include <swarm/UplinkGuard.h>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using sp = lt::settings_pack;

using SessionConfiguration = ::testing::Test;

// The session's parameters with the state in `path`, if it can be read.
lt::session_params Restored(const std::string& path)
{
    // The error is dropped, so a path that does not exist simply yields the configured parameters;
    // two tests pass one for that purpose.
    std::error_code readError;
    return MakeSessionParams(path, readError, std::make_shared<WrittenFiles>());
}

// Takes port and address in host byte order and returns a listening IPv4 socket that the caller
// must close, or -1 with nothing left open.
int ListeningSocket(int port, in_addr_t address)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Without this, connections of an earlier run still in TIME_WAIT could make bind fail.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A stand-in tracker that records the first announce it receives.
std::string FirstAnnounce(int listener)
{
    // Blocks until a client connects. The listener already queues connections, so one that arrives
    // before this thread gets here is not lost.
    const int connection = accept(listener, nullptr, nullptr);
    std::string request;
    char buffer[4096];
    // The request may come in pieces, so the blank line that ends its headers is sought in all the
    // text so far, not in the last piece. End of stream or a read error also ends the loop, and
    // what came is returned.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // A bencoded dictionary with an interval of 1800 seconds and an empty peer list. There is no
    // Content-Length, so closing the connection is what marks the end of the body.
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\nd8:intervali1800e5:peers0:e";
    [[maybe_unused]] const ssize_t sent = write(connection, reply.data(), reply.size());
    close(connection);
    return request;
}

TEST_F(SessionConfiguration, TrackerSeesOurPeerIdAndUserAgent)
{
    TempDir dir;
    const int port = FreePort();
    const int listener = ListeningSocket(port, INADDR_LOOPBACK);
    ASSERT_GE(listener, 0);
    // The async policy matters: a deferred task would never report ready to the poll in onPump,
    // and the download would not be told to quit.
    auto announce = std::async(std::launch::async, FirstAnnounce, listener);

    WriteFile(dir / "payload.bin", std::string(40000, 'p'));
    const std::vector<char> torrent =
        MakeTorrent(dir / "payload.bin", 16384, "http://127.0.0.1:" + std::to_string(port) + "/announce");
    ScriptedHost host(dir / "download");
    host.onPump = [&](ScriptedHost& self) {
        // A zero wait only polls, so the pump is not held up, and the result stays in the future
        // for the get after the run.
        if (announce.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            self.m_state.Quit();
    };
    DownloadEngine(host, torrent).RunDownload();
    close(listener);

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    const std::string request = announce.get();
    EXPECT_NE(request.find("peer_id=-LT0F00-"), std::string::npos) << request;
    // The line break belongs to the match, so text added after the version would fail the test.
    EXPECT_NE(request.find("User-Agent: Vellmark Downloader v1.0 (0.15.8.0)\r\n"), std::string::npos) << request;
}

// Each family listens on the first port of 6881 to 6891 that is free for it.
TEST_F(SessionConfiguration, ListensOnIPv4AndIPv6OnTheFirstFreePort)
{
    // Occupies 6881 for IPv4 only. IPv4 must then move on to 6882 while IPv6 still gets 6881,
    // which shows that the families choose independently.
    const int blocker = ListeningSocket(6881, INADDR_ANY);
    ASSERT_GE(blocker, 0) << "port 6881 is already in use";

    lt::session session(Restored("/nonexistent/download.ses_state"));
    int ipv4Port = 0;
    int ipv6Port = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Listening is reported by alerts that arrive later, in no fixed order; 0 means a family has
    // not been heard from yet. Waiting a second at a time lets the deadline be checked even when
    // no alert comes.
    while ((ipv4Port == 0 || ipv6Port == 0) && std::chrono::steady_clock::now() < deadline) {
        session.wait_for_alert(std::chrono::seconds(1));
        std::vector<lt::alert*> alerts;
        session.pop_alerts(&alerts);
        // Other socket types report success too, so only TCP counts. The alerts belong to the
        // session and last until the next pop_alerts, so the port is copied out here.
        for (const lt::alert* alert : alerts)
            if (const auto* listening = lt::alert_cast<lt::listen_succeeded_alert>(alert))
                if (listening->socket_type == lt::socket_type_t::tcp)
                    (listening->address.is_v6() ? ipv6Port : ipv4Port) = listening->port;
    }
    close(blocker);
    EXPECT_EQ(ipv4Port, 6882);
    EXPECT_EQ(ipv6Port, 6881);
}

TEST_F(SessionConfiguration, RestoredLimitsStayWhileOurSettingsWin)
{
    TempDir dir;
    lt::session_params saved;
    // This limit and the upload rate must survive the restore. The values stored below them must
    // give way: a pool size of 10, for example, comes back as 102400.
    saved.settings.set_int(sp::connections_limit, 77);
    saved.settings.set_int(sp::upload_rate_limit, 5000);
    saved.settings.set_int(sp::file_pool_size, 10);
    saved.settings.set_str(sp::user_agent, "someone else");
    // An earlier version kept uTP off and stored it so.
    saved.settings.set_bool(sp::enable_outgoing_utp, false);
    saved.settings.set_str(sp::listen_interfaces, "0.0.0.0:7000");
    const std::vector<char> state = lt::write_session_params_buf(saved, lt::save_state_flags_t::all());
    WriteFile(dir / "download.ses_state", std::string(state.begin(), state.end()));

    lt::session session(Restored(dir / "download.ses_state"));
    // Asked of the running session rather than of the parameters, so the test sees what is really
    // in effect.
    const sp settings = session.get_settings();
    EXPECT_EQ(settings.get_int(sp::connections_limit), 77);
    EXPECT_EQ(settings.get_int(sp::upload_rate_limit), 5000);
    EXPECT_EQ(settings.get_int(sp::file_pool_size), 102400);
    EXPECT_EQ(settings.get_str(sp::user_agent), kUserAgent);
    EXPECT_TRUE(settings.get_bool(sp::enable_outgoing_utp));
    EXPECT_EQ(settings.get_str(sp::listen_interfaces), "0.0.0.0:6881,[::]:6881");
}

// Uploads are paced while a limit holds; once none does, the session ticks
// as it was configured to again, not at libtorrent's slower default.
TEST_F(SessionConfiguration, PacingEndsWithTheSessionsOwnSettings)
{
    lt::session session(Restored("/nonexistent/download.ses_state"));
    // A copy taken before the guard touches the session, the reference for both comparisons at the
    // end.
    const sp configured = session.get_settings();
    ScriptedHost host("/nonexistent");
    UplinkGuard guard(host);
    guard.StartRun(session);
    guard.UserLimitSet(session, true);
    EXPECT_LT(session.get_settings().get_int(sp::tick_interval), configured.get_int(sp::tick_interval));
    guard.UserLimitSet(session, false);
    const sp after = session.get_settings();
    EXPECT_EQ(after.get_int(sp::tick_interval), configured.get_int(sp::tick_interval));
    EXPECT_EQ(after.get_int(sp::send_buffer_watermark_factor), configured.get_int(sp::send_buffer_watermark_factor));
}

TEST_F(SessionConfiguration, UnreadableStateFilesAreIgnoredWithTheirReason)
{
    TempDir dir;
    // libtorrent's reader passes over the parts of a dictionary it does not
    // understand: that one is no error.
    const struct {
        const char* name;
        // The truncated case stops after a key, with no value or closing mark. In the too-large
        // case the value alone has kLoadFileLimit bytes, so the framing takes the file past that
        // size; it is otherwise valid bencoding, which leaves size as the only ground for refusal.
        std::string content;
        bool reported;
    } cases[] = {
        {"empty", "", true},
        {"list", "li1ei2ee", true},
        {"string", "5:hello", true},
        {"garbage", "\x01\x02not bencoding at all", true},
        {"truncated", "d8:settingsd10:user_agent", true},
        {"wrong-shape", "d8:settingsli1ee3:dhtl5:stateee", false},
        {"too-large", "d1:x" + std::to_string(kLoadFileLimit) + ":" + std::string(kLoadFileLimit, 'x') + "e", true},
    };
    for (const auto& [name, content, reported] : cases) {
        WriteFile(dir / name, content);
        // Declared inside the loop so that an error from one case cannot carry over to the next.
        std::error_code readError;
        const lt::session_params params = MakeSessionParams(dir / name, readError, std::make_shared<WrittenFiles>());
        EXPECT_EQ(static_cast<bool>(readError), reported) << name << ": " << readError.message();
        EXPECT_EQ(params.settings.get_str(sp::user_agent), kUserAgent) << name;
        // Equal to what an empty settings pack reports, so nothing from the file has reached this
        // limit.
        EXPECT_EQ(params.settings.get_int(sp::connections_limit), sp().get_int(sp::connections_limit)) << name;
    }
}

} // namespace
