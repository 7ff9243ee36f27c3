#pragma once

// The fixture of the tests that run the engine against a real swarm on
// loopback: a fresh save folder, and the scripted user's usual moves.
#include "LocalSwarm.h"
#include "ScriptedHost.h"
#include "TempDir.h"

#include <driver/DownloadEngine.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/read_resume_data.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EngineRun : public ::testing::Test {
protected:
    std::string SavePath() const { return m_saveFolder.empty() ? m_dir.Path().string() : m_saveFolder; }
    std::string File(const std::string& name) const { return SavePath() + "/" + name; }
    // Saves into `folder` (a disk of the test's own) instead of a fresh one.
    void SaveInto(std::string folder) { m_saveFolder = std::move(folder); }

    static bool Seeding(const ScriptedHost& host)
    {
        return host.m_state == bt_seeding && host.statuses.back().text.starts_with(" 上傳:");
    }

    static void QuitWhenSeeding(ScriptedHost& host)
    {
        if (Seeding(host))
            host.m_state.Quit();
    }

    // Closes once libtorrent has checked every piece of the files and downloads.
    static void QuitOnceTheFilesAreChecked(ScriptedHost& host)
    {
        if (host.AlertLogHas("now state:downloading , prev state:checking_files"))
            host.m_state.Quit();
    }

    // Runs the download in `host` until `percent` is reached, then closes;
    // returns the progress at the close. The progress of a check of the files
    // does not count: only the downloading status line's.
    static float DownloadUntilThenClose(ScriptedHost& host, const LocalSwarm& swarm, float percent)
    {
        float progressAtQuit = 0;
        host.onPump = [&](ScriptedHost& self) {
            if (self.m_state == bt_running && self.LastProgress() >= percent
                && self.statuses.back().text.starts_with("進度:")) {
                progressAtQuit = self.LastProgress();
                self.m_state.Quit();
            }
        };
        DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
        host.onPump = nullptr; // it refers to this call's local
        return progressAtQuit;
    }

    // Once the download is complete and seeding, ends the swarm's seeder and
    // lets a libtorrent leecher on `address` fetch the payload from us alone;
    // it knows us only by the address it connects to. Closes when it has all.
    void ServeOneLeecherThenClose(ScriptedHost& host, LocalSwarm& swarm, const std::string& address)
    {
        host.onPump = [&, address](ScriptedHost& self) {
            if (!Seeding(self))
                return;
            if (!m_leecher) {
                swarm.StopSeeder();
                std::vector<std::string> command = PeerToolCommand(swarm.TorrentPath(), m_leecherDir.Path(), address);
                const std::string us = address.find(':') == std::string::npos ? address : "[" + address + "]";
                command.insert(command.end(), {"--leech", "--connect", us + ":6881-6891"});
                m_leecher = std::make_unique<Process>(command, m_leecherDir / "leecher.log");
            } else if (!m_leecher->Running()) {
                self.m_state.Quit();
            }
        };
    }

    // True when the leecher of ServeOneLeecherThenClose ended well with the payload.
    bool LeecherGotThePayload(const LocalSwarm& swarm)
    {
        return m_leecher && m_leecher->Wait(10) == 0 && swarm.PayloadMatches(m_leecherDir / swarm.Name());
    }

    TempDir m_dir;
    std::string m_saveFolder;
    TempDir m_leecherDir;
    std::unique_ptr<Process> m_leecher;
};

// The pieces a resume file counts; -1 when it is not resume data.
inline std::int64_t ResumedPieces(const std::string& file)
{
    const std::string content = ReadFile(file);
    lt::error_code ec;
    const lt::add_torrent_params saved = lt::read_resume_data({content.data(), static_cast<int>(content.size())}, ec);
    return ec ? -1 : saved.have_pieces.count();
}

