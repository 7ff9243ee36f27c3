#pragma once

#include "CTextProgressCtrl.h"
#include "ExecutionStateAwake.h"
#include "TaskbarProgress.h"

#include <DownloadController.h>
#include <DownloadWindow.h>
#include <SettingsStore.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>

// The program's one window: a modal dialog from the resource template, with
// the picture, the text progress bar, the save-folder button, the path box
// and the start button. Its controller hosts the engine, which runs on the
// window's thread inside the start command; the window draws what the
// controller asks and hands it the user's commands.
class CPackFetchDlg final : public DownloadWindow {
public:
    // The save folder shown first is `chosenSavePath` when given, else the
    // remembered one, else `defaultSavePath`.
    CPackFetchDlg(const SettingsStore& settings, std::string defaultSavePath,
                  std::optional<std::string> chosenSavePath, std::span<const char> torrentBytes);
    ~CPackFetchDlg() override;
    CPackFetchDlg(const CPackFetchDlg&) = delete;
    CPackFetchDlg& operator=(const CPackFetchDlg&) = delete;

    // Shows the window and returns once it has closed and the engine has
    // saved its state.
    void DoModal();

    // What the controller draws and asks through.
    void SetStartCaption(std::string_view caption) override;
    void EnableFolderButton(bool enabled) override;
    void FocusPathBox() override;
    void ShowSavePath(const std::string& savePath) override;
    std::optional<std::string> ChooseFolder(const std::string& current) override;
    void ShowStatusLine(const StatusReport& report, ProgressKind kind) override;
    void PrependLogLine(LogPane pane, const std::string& line) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void PumpMessage() override;
    void Rest(std::chrono::milliseconds interval) override;
    void Wake() override;
    void EndDialog() override;
    void CloseLater() override;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog();
    void ApplyDpi();
    void OnActivate(WPARAM wParam);
    void OnTimer(WPARAM timer);
    void OnContextMenu(LPARAM position);
    // The menu's items at the end of the system menu, as they stand now.
    void RefreshSystemMenu();
    void OnQueryEndSession();
    void OnEndSession(bool ending);
    INT_PTR OnCtlColor(HDC dc, HWND control);
    bool OnPaint();

    // Handles one message of the thread's queue, with the dialog's keyboard
    // navigation; false when none was waiting.
    bool DispatchOne();

    const std::string m_defaultSavePath;
    const std::optional<std::string> m_chosenSavePath;
    ExecutionStateAwake m_awake;
    DownloadController m_controller;
    HWND m_hWnd = nullptr;
    HICON m_hIcon;
    HICON m_hSmallIcon;
    HWND m_editEngineLog = nullptr;
    HWND m_btnStart = nullptr;
    HWND m_editSavePath = nullptr;
    CTextProgressCtrl m_progress;
    TaskbarProgress m_taskbar;
    HWND m_editAlertLog = nullptr;
    HWND m_btnSaveFolder = nullptr;
    HWND m_editStatus = nullptr;
    HFONT m_statusFont = nullptr;
    HFONT m_dialogFont = nullptr; // stands in for the template's face where it is missing
    HBITMAP m_banner = nullptr;   // the picture at the window's dots per inch
    HANDLE m_wake;                // ends the engine's rest; set on libtorrent's thread
    int m_systemMenuItems = 0;    // the system's own items of the system menu
};
