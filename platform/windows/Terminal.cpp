#include "Terminal.h"

#include <windows.h>

bool OutputIsTerminal()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode))
        return false; // a file or a pipe
    SetConsoleOutputCP(CP_UTF8);
    return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void SurviveClosedOutput()
{
    // Windows has no signal for it: a write to a closed pipe just fails.
}
