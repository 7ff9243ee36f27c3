/*
 * Sets up a terminal run, drives the engine to its end and turns the outcome into an exit status.
 * One HeadlessHost serves throughout: it is given to the folder and limit helpers, carries the
 * chosen save folder, is passed to the engine, and at the end tells whether the download
 * completed. Folder and speed limits are settled before the engine runs.
 */
#include "Headless.h"

#include "HeadlessHost.h"
#include "StartFolder.h"

#include <ChineseLocale.h>
#include <QuitSignals.h>
#include <Terminal.h>
#include <driver/DownloadEngine.h>

#include <cstdio>

namespace {

// The exit status of --quit-when-done when the program was stopped first.
constexpr int kExitIncomplete = 3;

// The command line's limits on top of the remembered ones; limits given are
// remembered for later starts.
std::optional<RateLimits> ChosenSpeedLimits(const CommandLine& options, const SettingsStore& settings, EngineHost& host)
{
    // Stays empty when nothing is remembered; with no limit given either, the engine is then not
    // asked for any.
    std::optional<RateLimits> limits = settings.ReadSpeedLimits();
    if (!options.uploadLimit && !options.downloadLimit)
        return limits;
    // Each limit is replaced on its own: given only an upload limit, the remembered download limit
    // stays and both are stored again.
    RateLimits chosen = limits.value_or(RateLimits{});
    if (options.uploadLimit)
        chosen.upload = BytesPerSecondFromKilobytes(*options.uploadLimit);
    if (options.downloadLimit)
        chosen.download = BytesPerSecondFromKilobytes(*options.downloadLimit);
    // A failed write costs only the remembering: it is logged, and the limits still apply to this
    // run.
    if (const std::error_code failure = settings.WriteSpeedLimits(chosen))
        host.AppendEngineLogA(settings.WriteFailure(failure));
    return chosen;
}

} // namespace

int RunHeadless(const CommandLine& options, const SettingsStore& settings, const std::string& defaultSavePath,
                std::span<const char> torrentBytes, SystemAwake* awake)
{
    UseChineseTimeFormat();
    InstallQuitSignals();
    WatchSessionEnd();
    SurviveClosedOutput();
    HeadlessHost host(options, settings, awake);
    host.UseSavePath(ChooseStartFolder(settings, options.savePath, defaultSavePath, host));
    KeepStartFolder(settings, host.SavePathText(), host);
    // Declared after the host it refers to, so it is destroyed first.
    DownloadEngine engine(host, torrentBytes);
    if (const std::optional<RateLimits> limits = ChosenSpeedLimits(options, settings, host))
        engine.AskRateLimits(*limits);
    engine.RunDownload();
    switch (engine.Outcome().kind) {
    case RunOutcome::Kind::NotStarted:
        std::fprintf(stderr, "packfetch: %s\n", engine.Outcome().text.c_str());
        return 1;
    case RunOutcome::Kind::Failed:
        std::fprintf(stderr, "packfetch: the download stopped on an error: %s\n", engine.Outcome().text.c_str());
        return 1;
    case RunOutcome::Kind::Ended:
        break;
    }
    // A script that asked to wait for the download learns whether it has it.
    if (options.quitWhenDone && !host.Completed()) {
        std::fprintf(stderr, "packfetch: stopped before the download was complete\n");
        return kExitIncomplete;
    }
    // Without --quit-when-done, a run stopped early also ends with 0.
    return 0;
}
