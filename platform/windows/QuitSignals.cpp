#include "QuitSignals.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> g_quitRequested{false};
// Set once what a quit saves is on disk; never reset, as the process ends.
const HANDLE g_saved = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// Windows ends a program about five seconds after it asked it to close (the
// console's close, the end of the session): what the quit saves must be on
// disk by then.
constexpr DWORD kSaveBeforeEndMs = 4500;
// The longest the start waits for the hidden window of WatchSessionEnd.
constexpr DWORD kWindowWaitMs = 10000;

// Asks the program to quit and waits until it has saved, or until the time
// Windows gives is nearly up.
void QuitAndWaitForSave()
{
    g_quitRequested = true;
    WaitForSingleObject(g_saved, kSaveBeforeEndMs);
}

// Runs on a thread of its own that the console starts. Ctrl-C and
// Ctrl-Break are a request to close; the download saves its progress on the
// way out. The console's closing and the session's end end the process as
// soon as this returns, so those wait for the save first.
BOOL WINAPI NoteQuitRequest(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_quitRequested = true;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        QuitAndWaitForSave();
        return TRUE;
    default:
        return FALSE;
    }
}

// The hidden window's messages: the session may end (yes), and it ends now.
LRESULT CALLBACK SessionEndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam != FALSE)
            QuitAndWaitForSave();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A top-level window that is never shown (a message-only window gets no
// session-end messages), with a message loop of its own thread, so that the
// messages are answered whatever the program's own thread is doing.
// `windowMade` is set once the window exists, or could not be made.
DWORD WINAPI WatchSessionEndMessages(void* windowMade)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = SessionEndProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PackFetchSessionEnd";
    const bool made = RegisterClassW(&windowClass) != 0
        && CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           windowClass.hInstance, nullptr)
               != nullptr;
    SetEvent(static_cast<HANDLE>(windowMade));
    if (!made)
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

} // namespace

void InstallQuitSignals()
{
    SetConsoleCtrlHandler(NoteQuitRequest, TRUE);
}

bool TakeQuitRequest()
{
    return g_quitRequested.exchange(false);
}

// Returns once the window is there, so that the end of the session is heard
// from the download's first moment. (Making a process's first window starts
// the desktop, which under Wine takes a second or two.)
void WatchSessionEnd()
{
    const HANDLE windowMade = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (const HANDLE thread = CreateThread(nullptr, 0, WatchSessionEndMessages, windowMade, 0, nullptr)) {
        WaitForSingleObject(windowMade, kWindowWaitMs);
        CloseHandle(thread);
    }
    // The thread may still use the event after a wait that ran out: it stays.
}

void NoteSavedForQuit()
{
    SetEvent(g_saved);
}
