#pragma once

#include <string>

// True when this process may create files in `folder`: its permissions, and a
// read-only file system, both count.
bool IsWritableFolder(const std::string& folder);
