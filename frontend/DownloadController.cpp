#include "DownloadController.h"

#include "AppTexts.h"
#include "LogStamp.h"
#include "StartFolder.h"

#include <OpenFolder.h>

#include <chrono>
#include <thread>

namespace {

// The close waits a moment, so that the engine sees bt_quit at its next pass.
constexpr auto kCloseDelay = std::chrono::milliseconds(200);
// How long the end of the user's session waits for the resume data: Windows
// shows its "waiting for programs" screen after five seconds.
constexpr auto kSessionEndResumeWait = std::chrono::seconds(4);

} // namespace

DownloadController::DownloadController(DownloadWindow& window, const SettingsStore& settings, SystemAwake& awake,
                                       std::span<const char> torrentBytes)
    : m_window(window), m_settings(settings), m_awake(awake), m_engine(*this, torrentBytes)
{
}

void DownloadController::OnInitDialog(const std::string& defaultSavePath,
                                      const std::optional<std::string>& chosenSavePath)
{
    m_bEngineLog = true;
    m_bAlertLog = true;
    ShowSavePath(ChooseStartFolder(m_settings, chosenSavePath, defaultSavePath, *this));
    if (const std::optional<RateLimits> limits = m_settings.ReadSpeedLimits())
        m_engine.AskRateLimits(*limits);
}

void DownloadController::ShowSavePath(const std::string& savePath)
{
    m_strSavePath = savePath;
    m_window.ShowSavePath(savePath);
}

void DownloadController::OnBnClickedStart()
{
    switch (m_state) {
    case bt_default:
        // A second click before the engine has left bt_default arrives nested
        // inside this one; it must not start a second engine.
        if (m_bEngineActive)
            return;
        m_bEngineActive = true;
        KeepStartFolder(m_settings, m_strSavePath, *this);
        m_window.SetStartCaption(kPauseButton);
        m_window.EnableFolderButton(false);
        m_window.FocusPathBox();
        PumpMessage();
        m_engine.RunDownload();
        m_bEngineActive = false;
        // The engine gave up before the download began (the folder is in use
        // by another copy, the torrent could not be added) and its status line
        // says why: the user may choose another folder and start again.
        if (m_state == bt_default) {
            m_window.SetStartCaption(kStartButton);
            m_window.EnableFolderButton(true);
        }
        break;
    case bt_running:
        m_state.Pause();
        m_window.SetStartCaption(kContinueButton);
        m_window.FocusPathBox();
        // The engine shows nothing while paused: the progress beside the
        // window turns to paused now, and the computer may sleep again.
        ShowProgressKind();
        break;
    case bt_pause:
        // A paused download goes on only where there is room for the rest.
        if (!m_engine.RoomToContinue())
            break;
        m_state.Continue();
        m_window.SetStartCaption(kPauseButton);
        m_window.FocusPathBox();
        break;
    case bt_seeding:
        RequestQuit();
        break;
    default:
        break;
    }
}

void DownloadController::OnBnClickedSaveFolder()
{
    if (m_state != bt_default || m_bEngineActive)
        return;
    // The choice is stored by the next start.
    if (const auto folder = m_window.ChooseFolder(m_strSavePath))
        ShowSavePath(*folder);
}

std::vector<MenuItem> DownloadController::Menu() const
{
    return WindowMenu(m_engine.LimitsInForce(), m_engine.CanCheckPayload());
}

// A limit chosen is in force at once and kept for later starts; the check
// begins at the engine's next pass.
void DownloadController::OnMenuCommand(int command)
{
    const std::optional<MenuChoice> choice = ChoiceOf(command);
    if (!choice)
        return;
    if (choice->kind == MenuChoice::Kind::PayloadCheck) {
        m_engine.AskPayloadCheck();
        return;
    }
    RateLimits limits = m_engine.LimitsInForce();
    (choice->kind == MenuChoice::Kind::UploadLimit ? limits.upload : limits.download) = choice->bytesPerSecond;
    m_engine.AskRateLimits(limits);
    if (const std::error_code failure = m_settings.WriteSpeedLimits(limits))
        AppendEngineLogA(m_settings.WriteFailure(failure));
}

void DownloadController::OnClose()
{
    m_state.Quit();
    std::this_thread::sleep_for(kCloseDelay);
    m_window.EndDialog();
}

void DownloadController::RequestQuit()
{
    m_state.Quit();
    std::this_thread::sleep_for(kCloseDelay);
    m_window.CloseLater();
}

bool DownloadController::OnSessionEnd()
{
    m_bSessionEnding = true;
    return m_engine.SaveBeforeProcessEnd(kSessionEndResumeWait);
}

void DownloadController::ShowStatus(StatusReport report)
{
    m_lastStatus = std::move(report);
    ShowProgressKind();
    PumpMessage();
}

// The last status line, with how the download stands now.
void DownloadController::ShowProgressKind()
{
    const ProgressKind kind = KindOfProgress(m_state, m_lastStatus);
    m_awake.Hold(kind == ProgressKind::Normal);
    m_window.ShowStatusLine(m_lastStatus, kind);
}

void DownloadController::AppendLogA(std::string text)
{
    AppendLine(m_bAlertLog, DownloadWindow::LogPane::Alert, text);
}

void DownloadController::AppendEngineLogA(std::string text)
{
    AppendLine(m_bEngineLog, DownloadWindow::LogPane::Engine, text);
}

void DownloadController::AppendLine(bool gate, DownloadWindow::LogPane pane, const std::string& text)
{
    if (!gate)
        return;
    m_window.PrependLogLine(pane, StampedLine(text));
    PumpMessage();
}

void DownloadController::PumpMessage()
{
    if (!m_bSessionEnding)
        m_window.PumpMessage();
}

void DownloadController::Rest(std::chrono::milliseconds interval)
{
    m_window.Rest(interval);
}

void DownloadController::Wake()
{
    m_window.Wake();
}

std::string DownloadController::SavePathText()
{
    return m_strSavePath;
}

void DownloadController::ShowSeedingControls()
{
    m_window.SetStartCaption(kCloseButton);
    m_window.FocusPathBox();
}

void DownloadController::ShowDownloadControls()
{
    m_window.SetStartCaption(kPauseButton);
    m_window.FocusPathBox();
}

bool DownloadController::AskYesNo(const std::string& caption, const std::string& text)
{
    return m_window.AskYesNo(caption, text);
}

std::error_code DownloadController::OpenFolder(const std::string& folder)
{
    return OpenFolderInFileBrowser(folder);
}

void DownloadController::DeleteSettingsFile()
{
    m_settings.Delete();
}
