// How the controller reaches the window: the controls it sets, the status
// line and the log panes, the event loop and the dialogs.
#include "CPackFetchDlg.h"
#include "ShellFolder.h"

#include <AppTexts.h>
#include <LogStamp.h>
#include <WideText.h>

#include <shlobj.h>

namespace {

// The question's buttons carry the program's own words, whatever the
// system's language: set as the message box appears.
HHOOK g_questionHook = nullptr;

LRESULT CALLBACK LabelQuestionButtons(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDYES, Widen(kYesWithKey).c_str());
        SetDlgItemTextW(box, IDNO, Widen(kNoWithKey).c_str());
    }
    return CallNextHookEx(g_questionHook, code, wParam, lParam);
}

} // namespace

void CPackFetchDlg::SetStartCaption(std::string_view caption)
{
    SetWindowTextW(m_btnStart, Widen(caption).c_str());
}

void CPackFetchDlg::EnableFolderButton(bool enabled)
{
    EnableWindow(m_btnSaveFolder, enabled ? TRUE : FALSE);
}

void CPackFetchDlg::FocusPathBox()
{
    SetFocus(m_editSavePath);
}

void CPackFetchDlg::ShowSavePath(const std::string& savePath)
{
    SetWindowTextW(m_editSavePath, Widen(savePath).c_str());
}

// The shell's folder chooser; it opens at the desktop, whatever `current` is.
// Only folders on a file system can be chosen: "This PC" or a library would
// give no save folder at all, and is refused like a cancel.
std::optional<std::string> CPackFetchDlg::ChooseFolder(const std::string&)
{
    const std::wstring title = Widen(kSaveFolderDialogTitle);
    BROWSEINFOW browse{};
    browse.hwndOwner = m_hWnd;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr)
        return std::nullopt;
    std::optional<std::string> folder = FileSystemFolder(chosen);
    CoTaskMemFree(chosen);
    return folder;
}

void CPackFetchDlg::ShowStatusLine(const StatusReport& report, ProgressKind kind)
{
    const std::wstring text = Widen(report.text);
    m_progress.SetPos(static_cast<int>(report.progress));
    m_progress.SetText(text);
    SetWindowTextW(m_editStatus, text.c_str());
    SetWindowTextW(m_hWnd, text.c_str());
    InvalidateRect(m_progress.Handle(), nullptr, TRUE);
    m_taskbar.Show(m_hWnd, kind, report.progress);
}

// The newest line comes first; the oldest beyond kLogPaneLines go.
void CPackFetchDlg::PrependLogLine(LogPane pane, const std::string& line)
{
    const HWND edit = pane == LogPane::Engine ? m_editEngineLog : m_editAlertLog;
    const std::wstring text = Widen(line) + L"\r\n";
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // The empty line after the last line end counts as one.
    if (SendMessageW(edit, EM_GETLINECOUNT, 0, 0) > kLogPaneLines + 1) {
        const LRESULT excess = SendMessageW(edit, EM_LINEINDEX, kLogPaneLines, 0);
        SendMessageW(edit, EM_SETSEL, excess, -1);
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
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

// The engine's one question comes when the download is complete: a window
// behind others flashes its taskbar button until the user turns to it.
bool CPackFetchDlg::AskYesNo(const std::string& caption, const std::string& text)
{
    if (GetForegroundWindow() != m_hWnd) {
        FLASHWINFO flash{sizeof(FLASHWINFO), m_hWnd, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
        FlashWindowEx(&flash);
    }
    g_questionHook = SetWindowsHookExW(WH_CBT, LabelQuestionButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(m_hWnd, Widen(text).c_str(), Widen(caption).c_str(), MB_YESNO);
    UnhookWindowsHookEx(g_questionHook);
    g_questionHook = nullptr;
    return answer == IDYES;
}

void CPackFetchDlg::EndDialog()
{
    ::EndDialog(m_hWnd, IDCANCEL);
}

void CPackFetchDlg::CloseLater()
{
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}
