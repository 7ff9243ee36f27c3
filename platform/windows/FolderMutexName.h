#pragma once

#include <string>

// The name of the mutex that locks `folder` (an existing one) for one copy of
// the program, whichever way the folder's path is written; empty when the
// folder cannot be opened.
std::wstring FolderMutexName(const std::string& folder);
