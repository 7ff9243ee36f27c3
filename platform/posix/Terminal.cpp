/*
 * Checks standard output for a terminal, and ignores SIGPIPE so that writing to a closed pipe
 * fails with EPIPE instead of ending the process.
 */
#include "Terminal.h"

#include <csignal>
#include <unistd.h>

bool OutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

void SurviveClosedOutput()
{
    std::signal(SIGPIPE, SIG_IGN);
}
