#pragma once

#include <string>

// A log pane keeps its newest lines, this many: the program may seed for
// weeks, logging each corrupt piece and banned peer.
inline constexpr int kLogPaneLines = 2000;

// The current local time formatted "%b %d %X", in the C library's current
// time locale; one shared buffer, overwritten by every call.
const char* TimeStamp();

// " [ stamp ] text": one line of a log pane, without its line end.
std::string StampedLine(const std::string& text);
