// How the engine reaches the window: the status and log sinks, the pump step
// and the other calls of the engine's host.
#include "CPackFetchDlg.h"

#include <AppTexts.h>
#include <LogStamp.h>
#include <OpenFolder.h>
#include <WideText.h>

#include <thread>

namespace {

constexpr auto kQuitDelay = std::chrono::milliseconds(200);

// Puts one stamped line at the top of a log pane: the newest line comes first.
// The oldest beyond kLogPaneLines go.
void PrependLine(HWND pane, const std::wstring& text)
{
    const std::wstring line = L" [ " + Widen(TimeStamp()) + L" ] " + text + L"\r\n";
    SendMessageW(pane, EM_SETSEL, 0, 0);
    SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    // The empty line after the last line end counts as one.
    if (SendMessageW(pane, EM_GETLINECOUNT, 0, 0) > kLogPaneLines + 1) {
        const LRESULT excess = SendMessageW(pane, EM_LINEINDEX, kLogPaneLines, 0);
        SendMessageW(pane, EM_SETSEL, excess, -1);
        SendMessageW(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
}

// The question's buttons carry the program's own words, whatever the
// system's language: set as the message box appears.
HHOOK g_questionHook = nullptr;

LRESULT CALLBACK LabelQuestionButtons(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDYES, Widen(kYes).c_str());
        SetDlgItemTextW(box, IDNO, Widen(kNo).c_str());
    }
    return CallNextHookEx(g_questionHook, code, wParam, lParam);
}

} // namespace

void CPackFetchDlg::ShowStatus(StatusReport report)
{
    const std::wstring text = Widen(report.text);
    m_progress.SetPos(static_cast<int>(report.progress));
    m_progress.SetText(text);
    SetWindowTextW(m_editStatus, text.c_str());
    SetWindowTextW(m_hWnd, text.c_str());
    InvalidateRect(m_progress.Handle(), nullptr, TRUE);
    PumpMessage();
}

void CPackFetchDlg::AppendLogA(std::string text)
{
    AppendLog(Widen(text));
}

void CPackFetchDlg::AppendEngineLogA(std::string text)
{
    AppendEngineLog(Widen(text));
}

void CPackFetchDlg::AppendLog(const std::wstring& text)
{
    if (!m_bAlertLog)
        return;
    PrependLine(m_editAlertLog, text);
    PumpMessage();
}

void CPackFetchDlg::AppendEngineLog(const std::wstring& text)
{
    if (!m_bEngineLog)
        return;
    PrependLine(m_editEngineLog, text);
    PumpMessage();
}

bool CPackFetchDlg::DispatchOne()
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        return false;
    // The program ends when its dialog does; a quit message changes nothing.
    if (message.message != WM_QUIT && !IsDialogMessageW(m_hWnd, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// Handles one pending message (user input, a timer, a repaint). It never
// waits for one: between the engine's passes Rest answers whatever comes.
void CPackFetchDlg::PumpMessage()
{
    DispatchOne();
}

// Answers whatever arrives while the engine rests, so the window never goes
// deaf for the whole interval; a Wake ends the rest at once.
void CPackFetchDlg::Rest(std::chrono::milliseconds interval)
{
    const auto end = std::chrono::steady_clock::now() + interval;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &m_wake, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE);
        if (woke != WAIT_OBJECT_0 + 1)
            return; // woken, or the time is up
        while (DispatchOne()) {
        }
    }
}

// Called on libtorrent's thread: the event ends the current rest, or else the next.
void CPackFetchDlg::Wake()
{
    SetEvent(m_wake);
}

std::string CPackFetchDlg::SavePathText()
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_editSavePath)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(m_editSavePath, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

void CPackFetchDlg::ShowSeedingControls()
{
    SetStartCaption(kCloseButton);
    SetFocus(m_editSavePath);
}

bool CPackFetchDlg::AskYesNo(const std::string& caption, const std::string& text)
{
    g_questionHook = SetWindowsHookExW(WH_CBT, LabelQuestionButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(m_hWnd, Widen(text).c_str(), Widen(caption).c_str(), MB_YESNO);
    UnhookWindowsHookEx(g_questionHook);
    g_questionHook = nullptr;
    return answer == IDYES;
}

void CPackFetchDlg::OpenFolder(const std::string& folder)
{
    OpenFolderInFileBrowser(folder);
}

void CPackFetchDlg::DeleteSettingsFile()
{
    m_settings.Delete();
}

void CPackFetchDlg::RequestQuit()
{
    m_state = bt_quit;
    std::this_thread::sleep_for(kQuitDelay);
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}
