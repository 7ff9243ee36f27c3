#include "QuitSignals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t g_quitRequested = 0;

extern "C" void NoteQuitRequest(int)
{
    g_quitRequested = 1;
}

} // namespace

void InstallQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteQuitRequest;
    sigemptyset(&action.sa_mask);
    // SIGHUP: the terminal the program runs in was closed.
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
}

bool TakeQuitRequest()
{
    if (g_quitRequested == 0)
        return false;
    g_quitRequested = 0;
    return true;
}

// The session's end reaches a POSIX program as SIGTERM, and the system waits
// for it to exit (systemd gives it 90 seconds): nothing to watch or tell.
void WatchSessionEnd() {}

void NoteSavedForQuit() {}
