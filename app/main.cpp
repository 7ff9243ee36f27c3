#include "CPackFetchApp.h"
#include "CommandLine.h"
#include "FileLocations.h"
#include "HeadlessHost.h"
#include "ProgramNames.h"
#include "SettingsFile.h"

#include <ChineseLocale.h>
#include <DownloadEngine.h>
#include <EmbeddedTorrent.h>
#include <ExecutableFolder.h>
#include <ProgramIdentity.h>
#include <QuitSignals.h>
#include <TorrentSource.h>

#include <cstdio>
#include <cstdlib>

namespace {

int RunHeadless(const CommandLine& options)
{
    UseChineseTimeFormat();
    const FileLocations locations = ChooseFileLocations(ExecutableFolder());
    const SettingsFile settings(locations.settingsFile);
    const std::string savePath = options.savePath.value_or(settings.ReadSavePath(locations.defaultSaveFolder));

    try {
        LoadTorrentResource(EmbeddedTorrentBytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "packfetch: the torrent built into this program cannot be read: %s\n", e.what());
        return 1;
    }

    InstallQuitSignals();
    HeadlessHost host(options, savePath, settings);
    if (const auto failure = settings.WriteSavePath(savePath))
        host.AppendEngineLogA(*failure);
    DownloadEngine engine(host, EmbeddedTorrentBytes());
    engine.RunDownload();
    if (host.m_state == bt_default) {
        std::fprintf(stderr, "packfetch: the download could not start: %s\n", host.LastEngineLogLine().c_str());
        return 1;
    }
    if (engine.Failed()) {
        std::fprintf(stderr, "packfetch: the download stopped on an error: %s\n", host.LastEngineLogLine().c_str());
        return 1;
    }
    return 0;
}

// A window needs a display, or a platform chosen explicitly (e.g. offscreen).
bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    SetProgramNames();
    const CommandLine options = ParseCommandLine(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "packfetch: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (options.version) {
        std::printf("packfetch %s\nLumo_遊戲下載器, VellmarkTech\n", kProgramVersion);
        return 0;
    }
    if (options.headless || !HasDisplay())
        return RunHeadless(options);
    CPackFetchApp application(argc, argv);
    return application.InitInstance(options.savePath);
}
