#pragma once

#include <string>

// The folder itself when it exists, else the nearest of its parents that
// does; the current folder for a relative path without one.
std::string NearestExistingFolder(const std::string& folder);
