#pragma once

#include <string>

// Opens `folder` in the desktop's file browser through xdg-open, started
// directly (no shell sees the path) with none of our descriptors beyond the
// standard three. Returns at once; failures are ignored.
void OpenFolderInFileBrowser(const std::string& folder);
