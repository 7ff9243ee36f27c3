#include "QuitSignals.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> g_quitRequested{false};

// Runs on a thread of its own that the console starts. Ctrl-C, Ctrl-Break and
// the console's closing are a request to close; the download saves its
// progress on the way out.
BOOL WINAPI NoteQuitRequest(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_quitRequested = true;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process as soon as this returns, and at the
        // latest after about five seconds: wait for the main thread to save
        // and exit first.
        g_quitRequested = true;
        Sleep(5000);
        return TRUE;
    default:
        return FALSE;
    }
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
