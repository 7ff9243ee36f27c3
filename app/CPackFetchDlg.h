#pragma once

#include "CompletionNotice.h"
#include "DockProgress.h"
#include "FileLocations.h"
#include "SettingsFile.h"

#include <DownloadEngine.h>
#include <EngineHost.h>

#include <QBasicTimer>
#include <QEventLoop>
#include <QDialog>
#include <QString>

#include <span>
#include <string>

class CTextProgressCtrl;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The program's one window: the picture, the progress bar with the status
// line, and a row of the save-folder button, the save folder and the start
// button. It is also the engine's host: the start command runs the download
// engine on this thread, and the engine shows its progress through the sinks
// below, each of which lets the window handle its pending events.
class CPackFetchDlg final : public QDialog, public EngineHost {
public:
    // `locations` names the settings file and the save folder shown until
    // another is chosen or stored.
    CPackFetchDlg(const FileLocations& locations, std::span<const char> torrentBytes);
    ~CPackFetchDlg() override;

    // Shows `folder` as the save folder, as if chosen in the folder chooser.
    void SetSaveFolder(const QString& folder);

    // True while the start command runs the engine (RunDownload is on the stack).
    bool EngineRunning() const { return m_bEngineActive; }

    // Sinks of the engine.
    void ShowStatus(StatusReport report) override;
    void AppendLogA(std::string text) override;
    void AppendEngineLogA(std::string text) override;
    void AppendLog(const QString& text);
    void AppendEngineLog(const QString& text);
    void PumpMessage() override;
    void Rest(std::chrono::milliseconds interval) override;
    void Wake() override;
    std::string SavePathText() override;
    void ShowSeedingControls() override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void OpenFolder(const std::string& folder) override;
    void DeleteSettingsFile() override;

    // Closes the window the way the close box does, a moment later.
    void RequestQuit();

    // The close box, Alt+F4 and Esc all end up here.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void CreateControls();
    void OnInitDialog(const std::string& defaultSaveFolder);
    void OnBnClickedStart();
    void OnBnClickedSaveFolder();
    void OnClose();
    void OnActivate(bool active);

    QPlainTextEdit* m_editEngineLog = nullptr;
    QPushButton* m_btnStart = nullptr;
    QLineEdit* m_editSavePath = nullptr;
    CTextProgressCtrl* m_progress = nullptr;
    QPlainTextEdit* m_editAlertLog = nullptr;
    QPushButton* m_btnSaveFolder = nullptr;
    QLineEdit* m_editStatus = nullptr;

    SettingsFile m_settings;
    QString m_strSavePath;
    bool m_bEngineLog = false;
    bool m_bAlertLog = false;
    bool m_bEngineActive = false; // RunDownload is on the stack
    QEventLoop* m_rest = nullptr;  // the engine's current rest
    bool m_wokenBeforeRest = false; // Wake came between two rests
    QBasicTimer m_inactiveTimer;
    DockProgress m_dockProgress;
    CompletionNotice m_completionNotice;
    DownloadEngine m_engine;
};
