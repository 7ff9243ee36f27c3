#pragma once

#include "DownloadWindow.h"
#include "SettingsStore.h"
#include "SystemAwake.h"
#include "WindowMenu.h"

#include <driver/DownloadEngine.h>
#include <host/EngineHost.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

// What both windows do alike: the start button through the run (start, pause,
// continue, close once seeding), the guard on the folder button, the close
// sequence, the window's menu (the speed limits, the check of the installer),
// the log panes' gates and the engine's host calls, and it keeps the computer
// awake while the download runs. It hosts the
// engine, which runs on the window's thread inside the start command; the
// user's commands reach the engine only through m_state.
class DownloadController final : public EngineHost {
public:
    DownloadController(DownloadWindow& window, const SettingsStore& settings, SystemAwake& awake,
                       std::span<const char> torrentBytes);

    // The window is ready: the save folder is `chosenSavePath` when given
    // (the command line's), else the stored one when it can be used, else
    // `defaultSavePath`.
    void OnInitDialog(const std::string& defaultSavePath, const std::optional<std::string>& chosenSavePath);

    // The save folder. The controller alone keeps it; the path box shows it.
    const std::string& SavePath() const { return m_strSavePath; }

    void OnBnClickedStart();
    void OnBnClickedSaveFolder();
    // The close box, Esc and a stop signal: tells the engine to stop, then ends
    // the dialog. While the engine runs this happens nested inside it: the
    // window goes at once, and the dialog's loop returns only after the engine
    // has saved its state.
    void OnClose();
    // The window's menu as it stands, and the user's choice of one of its commands.
    std::vector<MenuItem> Menu() const;
    void OnMenuCommand(int command);

    // Closes the window the way the close box does, a moment later.
    void RequestQuit();
    // The user's session ends (log-off, shutdown) and the system ends the
    // process soon after: saves what the close box would, at once, from
    // inside the current event, answering no other event meanwhile. The
    // window then ends the process. False when no download ran and nothing
    // needed saving.
    bool OnSessionEnd();

    // True while the start command runs the engine (RunDownload is on the stack).
    bool EngineRunning() const { return m_bEngineActive; }

    // What the engine needs of its host.
    void ShowStatus(StatusReport report) override;
    void AppendLogA(std::string text) override;
    void AppendEngineLogA(std::string text) override;
    void PumpMessage() override;
    void Rest(std::chrono::milliseconds interval) override;
    void Wake() override;
    std::string SavePathText() override;
    void ShowSeedingControls() override;
    void ShowDownloadControls() override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    std::error_code OpenFolder(const std::string& folder) override;
    void DeleteSettingsFile() override;

private:
    void AppendLine(bool gate, DownloadWindow::LogPane pane, const std::string& text);
    void ShowSavePath(const std::string& savePath);
    void ShowProgressKind();

    DownloadWindow& m_window;
    const SettingsStore& m_settings;
    SystemAwake& m_awake;
    std::string m_strSavePath;
    StatusReport m_lastStatus;
    bool m_bEngineLog = false;
    bool m_bAlertLog = false;
    bool m_bEngineActive = false; // RunDownload is on the stack
    bool m_bSessionEnding = false; // saving before the system ends the process
    DownloadEngine m_engine;
};
