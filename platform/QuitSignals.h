#pragma once

// SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl-C, Ctrl-Break and
// close) as a request to close the program the way the user closes it, so
// that the download's progress is saved first.

// From now on these only note the request instead of ending the process.
void InstallQuitSignals();

// True once per request that arrived since the last call.
bool TakeQuitRequest();
