#pragma once

#include <windows.h>

#include <string>

// The system's own words for an error code, in UTF-8, without the line end.
std::string SystemMessage(DWORD error);
