/*
 * Runs one download without a window and turns its outcome into an exit status: 0 for a normal
 * end, 1 when the torrent cannot be read, the start fails or the download stops on an error, and 3
 * when a run that had to finish was stopped early. The host is built before the engine that
 * receives it, so it is also destroyed after it.
 */
#include "Headless.h"

#include "HeadlessHost.h"

#include <ChineseLocale.h>
#include <DownloadEngine.h>
#include <QuitSignals.h>
#include <Terminal.h>
#include <TorrentSource.h>

#include <cstdio>
#include <exception>

namespace {

// The exit status of --quit-when-done when the program was stopped first.
constexpr int kExitIncomplete = 3;

} // namespace

int RunHeadless(const CommandLine& options, const SettingsStore& settings, const std::string& defaultSaveFolder,
                std::span<const char> torrentBytes)
{
    UseChineseTimeFormat();
    const SettingsStore::SaveFolderChoice stored = settings.ChooseSaveFolder(defaultSaveFolder);
    const std::string savePath = options.savePath.value_or(stored.folder);

    try {
        // Done before the host exists, so an unreadable torrent returns without touching the
        // remembered folder.
        LoadTorrentResource(torrentBytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "packfetch: the torrent built into this program cannot be read: %s\n", e.what());
        return 1;
    }

    InstallQuitSignals();
    WatchSessionEnd();
    SurviveClosedOutput();
    HeadlessHost host(options, savePath, settings);
    // With a folder from the command line the stored one is not used, so its refusal is not
    // logged.
    if (!options.savePath && !stored.refusal.empty())
        host.AppendEngineLogA(stored.refusal);
    if (const auto failure = settings.WriteSavePath(savePath))
        host.AppendEngineLogA(*failure);
    DownloadEngine engine(host, torrentBytes);
    engine.RunDownload();
    // A state still at bt_default after the run counts as a failed start.
    if (host.m_state == bt_default) {
        std::fprintf(stderr, "packfetch: %s\n", engine.StartFailure().c_str());
        return 1;
    }
    if (engine.Failed()) {
        std::fprintf(stderr, "packfetch: the download stopped on an error: %s\n", engine.Failure().c_str());
        return 1;
    }
    // A script that asked to wait for the download learns whether it has it.
    if (options.quitWhenDone && !host.Completed()) {
        std::fprintf(stderr, "packfetch: stopped before the download was complete\n");
        return kExitIncomplete;
    }
    return 0;
}
