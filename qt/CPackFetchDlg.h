#pragma once

#include "CompletionNotice.h"
#include "DesktopAwake.h"
#include "DockProgress.h"
#include "FileLocations.h"
#include "SettingsFile.h"

#include <DownloadController.h>
#include <DownloadWindow.h>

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
// button. Its controller hosts the engine, which runs on this thread inside
// the start command; the window draws what the controller asks and hands it
// the user's commands.
class CPackFetchDlg final : public QDialog, public DownloadWindow {
public:
    // `locations` names the settings file and the save folder shown unless
    // another is given (`chosenSavePath`, the command line's) or stored.
    CPackFetchDlg(const FileLocations& locations, const std::optional<std::string>& chosenSavePath,
                  std::span<const char> torrentBytes);
    ~CPackFetchDlg() override;

    DownloadController& Controller() { return m_controller; }

    // The close box, Alt+F4 and Esc all end up here.
    void reject() override;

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

protected:
    void changeEvent(QEvent* event) override;
    // A right click or the menu key: the controller's menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void CreateControls();
    void OnInitDialog(const std::string& defaultSavePath, const std::optional<std::string>& chosenSavePath);
    void OnActivate(bool active);

    QPlainTextEdit* m_editEngineLog = nullptr;
    QPushButton* m_btnStart = nullptr;
    QLineEdit* m_editSavePath = nullptr;
    CTextProgressCtrl* m_progress = nullptr;
    QPlainTextEdit* m_editAlertLog = nullptr;
    QPushButton* m_btnSaveFolder = nullptr;
    QLineEdit* m_editStatus = nullptr;

    SettingsFile m_settings;
    QEventLoop* m_rest = nullptr;  // the engine's current rest
    bool m_wokenBeforeRest = false; // Wake came between two rests
    QBasicTimer m_inactiveTimer;
    DockProgress m_dockProgress;
    CompletionNotice m_completionNotice;
    DesktopAwake m_awake;
    DownloadController m_controller;
};
