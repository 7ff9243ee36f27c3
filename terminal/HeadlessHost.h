#pragma once

#include "AppTexts.h"
#include "CommandLine.h"
#include "SettingsStore.h"
#include "SystemAwake.h"

#include <host/EngineHost.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

// Runs the engine in a terminal: the status line on standard output (redrawn
// in place on a terminal, otherwise a line per change at most once a second),
// the log lines on standard error with --verbose, the stop signals
// (QuitSignals.h) as the close command. With no buttons to press, it retries a storage error
// by itself, as pause and continue do in the window. With `awake` it keeps the
// computer awake while the download runs.
class HeadlessHost final : public EngineHost {
public:
    HeadlessHost(const CommandLine& options, const SettingsStore& settings, SystemAwake* awake = nullptr);
    ~HeadlessHost() override;

    // The folder the download goes to, chosen before the engine starts.
    void UseSavePath(std::string savePath) { m_savePath = std::move(savePath); }

    void ShowStatus(StatusReport report) override;
    void AppendLogA(std::string text) override;
    void AppendEngineLogA(std::string text) override;
    void PumpMessage() override;
    std::string SavePathText() override { return m_savePath; }
    std::string_view StorageRetryHint() const override { return kRetryByItself; }
    void ShowSeedingControls() override;
    void ShowDownloadControls() override {}
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    std::error_code OpenFolder(const std::string& folder) override;
    void DeleteSettingsFile() override { m_settings.Delete(); }

    // True once the download was complete and the torrent seeded.
    bool Completed() const { return m_completed; }

private:
    void PrintStatus();
    void WriteLogLine(const std::string& text);

    const CommandLine& m_options;
    std::string m_savePath;
    const SettingsStore& m_settings;
    SystemAwake* m_awake;
    const bool m_terminal;
    std::string m_status;
    bool m_statusPrinted = true;
    std::chrono::steady_clock::time_point m_lastPrint;
    std::optional<std::chrono::steady_clock::time_point> m_retryAt; // while a storage error stands
    bool m_retrying = false; // paused for a retry: continue at m_continueAt
    std::chrono::steady_clock::time_point m_continueAt;
    bool m_completed = false;
    bool m_asked = false; // the completion's question came
};
