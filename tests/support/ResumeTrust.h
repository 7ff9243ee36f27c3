#pragma once

// The fixture of the tests of what a start and a download trust of the save
// folder: a real swarm, a fresh folder, and what another program does to the
// payload.
#include "EngineRun.h"

#include <driver/TorrentSource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

class ResumeTrust : public EngineRun {
protected:
    // Runs until seeding, then until `readyToClose` says so; true when the
    // payload was right at the moment the engine called the download complete.
    bool CompletesWithTheRightPayload(ScriptedHost& host, const LocalSwarm& swarm,
                                      const std::function<bool()>& readyToClose = [] { return true; })
    {
        bool rightWhenComplete = false;
        host.onQuestion = [&](ScriptedHost&) { rightWhenComplete = swarm.PayloadMatches(File(swarm.Name())); };
        host.onPump = [&](ScriptedHost& self) {
            if (Seeding(self) && readyToClose())
                self.m_state.Quit();
        };
        DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
        EXPECT_FALSE(host.timedOut) << host.Transcript();
        EXPECT_EQ(host.questions, 1) << host.Transcript();
        return rightWhenComplete;
    }

    void DownloadCompletely(const LocalSwarm& swarm, const std::function<bool()>& readyToClose = [] { return true; })
    {
        ScriptedHost host(SavePath());
        ASSERT_TRUE(CompletesWithTheRightPayload(host, swarm, readyToClose));
    }

    // Overwrites the first `length` bytes of `piece` with zeroes, as another
    // program would: later than libtorrent's last write by at least one tick
    // of the clock that stamps files (a few milliseconds), within which two
    // writes leave the same modification time.
    void ZeroPiece(const LocalSwarm& swarm, int piece, int length)
    {
        const auto torrent = LoadTorrentResource(swarm.TorrentBytes());
        const std::string zeroes(static_cast<std::size_t>(length), '\0');
        for (const lt::file_slice& slice : torrent->files().map_block(lt::piece_index_t{piece}, 0, length)) {
            if (torrent->files().pad_file_at(slice.file_index))
                continue;
            const std::string path = torrent->files().file_path(slice.file_index, SavePath());
            const std::string probe = File("clock probe");
            do
                WriteFile(probe, "");
            while (std::filesystem::last_write_time(probe) <= std::filesystem::last_write_time(path));
            std::filesystem::remove(probe);
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(slice.offset);
            file.write(zeroes.data(), static_cast<std::streamsize>(slice.size));
        }
    }
};
