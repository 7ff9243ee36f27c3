#pragma once

#include "CTextProgressCtrl.h"

#include <DownloadEngine.h>
#include <EngineHost.h>
#include <SettingsStore.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>

// The program's one window: a modal dialog from the resource template, with
// the picture, the text progress bar, the save-folder button, the path box
// and the start button. It hosts the engine, which runs on the window's
// thread inside the start command and reaches the window through the
// EngineHost calls; the user's commands reach the engine through m_state.
class CPackFetchDlg final : public EngineHost {
public:
    // The save folder shown first is `chosenSaveFolder` when given, else the
    // remembered one, else `defaultSaveFolder`.
    CPackFetchDlg(const SettingsStore& settings, std::string defaultSaveFolder,
                  std::optional<std::string> chosenSaveFolder, std::span<const char> torrentBytes);
    ~CPackFetchDlg() override;
    CPackFetchDlg(const CPackFetchDlg&) = delete;
    CPackFetchDlg& operator=(const CPackFetchDlg&) = delete;

    // Shows the window and returns once it has closed and the engine has
    // saved its state.
    void DoModal();

    // What the engine needs of its host.
    void ShowStatus(StatusReport report) override;
    void AppendLogA(std::string text) override;
    void AppendEngineLogA(std::string text) override;
    void PumpMessage() override;
    void Rest(std::chrono::milliseconds interval) override;
    void Wake() override;
    std::string SavePathText() override;
    void ShowSeedingControls() override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void OpenFolder(const std::string& folder) override;
    void DeleteSettingsFile() override;

    void AppendLog(const std::wstring& text);
    void AppendEngineLog(const std::wstring& text);
    // Stops the engine and closes the window, as the close box does.
    void RequestQuit();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog();
    void OnBnClickedStart();
    void OnBnClickedSaveFolder();
    void OnClose();
    void OnActivate(WPARAM wParam);
    void OnTimer();
    INT_PTR OnCtlColor(HDC dc, HWND control);
    bool OnPaint();

    void SetSaveFolder(const std::wstring& folder);
    void SetStartCaption(std::string_view caption);
    // Handles one message of the thread's queue, with the dialog's keyboard
    // navigation; false when none was waiting.
    bool DispatchOne();

    const SettingsStore& m_settings;
    const std::string m_defaultSaveFolder;
    const std::optional<std::string> m_chosenSaveFolder;
    DownloadEngine m_engine;
    HWND m_hWnd = nullptr;
    HICON m_hIcon;
    HICON m_hSmallIcon;
    HWND m_editEngineLog = nullptr;
    HWND m_btnStart = nullptr;
    HWND m_editSavePath = nullptr;
    CTextProgressCtrl m_progress;
    HWND m_editAlertLog = nullptr;
    HWND m_btnSaveFolder = nullptr;
    HWND m_editStatus = nullptr;
    HFONT m_statusFont = nullptr;
    HFONT m_dialogFont = nullptr; // stands in for the template's face where it is missing
    std::wstring m_strSavePath;
    bool m_bEngineLog = false;
    bool m_bAlertLog = false;
    bool m_bEngineActive = false; // RunDownload is running, nested below the start command
    HANDLE m_wake;                // ends the engine's rest; set on libtorrent's thread
};
