#pragma once

#include <string>
#include <system_error>

// Opens `folder` in the desktop's file browser through xdg-open, started
// directly (no shell sees the path) with none of our descriptors beyond the
// standard three. Returns at once: the system's reason when the browser
// could not be started; what the browser does then is its own.
std::error_code OpenFolderInFileBrowser(const std::string& folder);
