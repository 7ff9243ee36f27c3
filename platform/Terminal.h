#pragma once

// True when standard output is a terminal that redraws a line in place on
// "\r\033[K" (on Windows, a console that takes such sequences once asked to).
bool OutputIsTerminal();

// A reader of standard output that goes away (`packfetch --headless | head`)
// makes further writes fail instead of ending the program unsaved.
void SurviveClosedOutput();
