#pragma once

#include <string>

// The current local time formatted "%b %d %X", in the C library's current
// time locale; one shared buffer, overwritten by every call.
const char* TimeStamp();

// " [ stamp ] text": one line of a log pane, without its line end.
std::string StampedLine(const std::string& text);
