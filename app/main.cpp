/*
 * Chooses between help, version, a terminal run and the window, and turns the outcome into an exit
 * status. The arguments may be parsed twice: first to choose the mode, then, for the window, after
 * Qt has removed its own options. A terminal run ties settings, host and engine together and
 * returns 0 on success, 1 on failure, 2 for wrong arguments and 3 when --quit-when-done was
 * stopped early.
 */
#include "AppTexts.h"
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

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// The exit status of --quit-when-done when the program was stopped first.
constexpr int kExitIncomplete = 3;

int RunHeadless(const CommandLine& options)
{
    UseChineseTimeFormat();
    const FileLocations locations = ChooseFileLocations(ExecutableFolder());
    const SettingsFile settings(locations.settingsFile);
    // value_or evaluates its argument first, so the settings file is read even when --save-path is
    // given and wins.
    const std::string savePath = options.savePath.value_or(settings.ReadSavePath(locations.defaultSaveFolder));

    try {
        // A trial read whose result is dropped: unreadable torrent data ends the run before the
        // save folder is stored or an engine is built.
        LoadTorrentResource(EmbeddedTorrentBytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "packfetch: the torrent built into this program cannot be read: %s\n", e.what());
        return 1;
    }

    InstallQuitSignals();
    // Declared before the engine, which is given the host, so that the host is destroyed after it.
    HeadlessHost host(options, savePath, settings);
    if (const auto failure = settings.WriteSavePath(savePath))
        host.AppendEngineLogA(*failure);
    DownloadEngine engine(host, EmbeddedTorrentBytes());
    engine.RunDownload();
    // A state still at its initial value after the run means that the download never began.
    if (host.m_state == bt_default) {
        std::fprintf(stderr, "packfetch: the download could not start: %s\n", host.LastEngineLogLine().c_str());
        return 1;
    }
    // Tested before completeness, so an error gives 1 even with --quit-when-done, and 3 is left
    // for a plain stop.
    if (engine.Failed()) {
        std::fprintf(stderr, "packfetch: the download stopped on an error: %s\n", host.LastEngineLogLine().c_str());
        return 1;
    }
    // A script that asked to wait for the download learns whether it has it.
    if (options.quitWhenDone && !host.Completed()) {
        std::fprintf(stderr, "packfetch: stopped before the download was complete\n");
        return kExitIncomplete;
    }
    return 0;
}

// A window needs a display, or a platform chosen explicitly (e.g. offscreen).
bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as unset.
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

int WrongArguments(const CommandLine& options)
{
    std::fprintf(stderr, "packfetch: %s\n%s", options.error.c_str(), kUsage);
    return 2;
}

QStringList Arguments(int argc, char* argv[])
{
    // Built from argv because no application object exists yet, and QCoreApplication::arguments()
    // needs one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    SetProgramNames();
    // An error is not final here: Qt's own options, such as -platform, are still present and
    // unknown to our parser.
    CommandLine options = ParseCommandLine(Arguments(argc, argv));
    // Help and version come before the error check, so "--help --bogus" prints the usage and
    // returns 0.
    if (options.help) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (options.version) {
        std::printf("packfetch %s\n%s, VellmarkTech\n", kProgramVersion, kProductName.data());
        return 0;
    }
    if (options.headless || !HasDisplay())
        return options.error.empty() ? RunHeadless(options) : WrongArguments(options);

    // The window: Qt takes its own options (-platform, -style, ...) out of the
    // arguments first, and what remains must be ours.
    CPackFetchApp application(argc, argv);
    // Replaces the first result entirely, including any error that Qt's options caused.
    options = ParseCommandLine(QCoreApplication::arguments());
    if (!options.error.empty())
        return WrongArguments(options);
    return application.InitInstance(options.savePath);
}
