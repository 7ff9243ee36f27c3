#pragma once

// SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl-C, Ctrl-Break and
// close) as a request to close the program the way the user closes it, so
// that the download's progress is saved first.

// From now on these only note the request instead of ending the process.
void InstallQuitSignals();

// True once per request that arrived since the last call.
bool TakeQuitRequest();

// The end of the user's session (log-off, shutdown) as a quit request too,
// for a program without a window of its own. The system ends the process
// soon after it has told the program, so the notice waits until
// NoteSavedForQuit, or until the time the system gives is nearly up. On
// Windows the console's log-off and shutdown events bring it, and, since a
// program that loads user32 no longer gets those, a hidden window's
// session-end messages. Elsewhere the session's end is a SIGTERM (above).
void WatchSessionEnd();

// What a quit must save is on disk: a session end or a closing console that
// waits for it may now let the process end.
void NoteSavedForQuit();
