/*
 * Signal handlers set a flag that the program polls; signals arriving between two polls merge into
 * one request.
 */
#include "QuitSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_quitRequested = 0;

extern "C" void NoteQuitRequest(int)
{
    g_quitRequested = 1;
}

} // namespace

void InstallQuitSignals()
{
    // Zeroed flags omit SA_RESTART, so a signal can interrupt a blocking call.
    struct sigaction action {};
    action.sa_handler = NoteQuitRequest;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeQuitRequest()
{
    if (g_quitRequested == 0)
        return false;
    g_quitRequested = 0;
    return true;
}
