#pragma once

#include <string>

// Opens `folder` in the desktop's file browser through xdg-open, started
// directly (no shell sees the path). Returns at once; failures are ignored.
void OpenFolderInFileBrowser(const std::string& folder);
