#pragma once

#include <windows.h>
#include <shtypes.h>

#include <optional>
#include <string>

// The file-system folder (UTF-8) that an item of the shell's namespace is, or
// nothing for an item that has none: "This PC", a library, a network's root.
std::optional<std::string> FileSystemFolder(PCIDLIST_ABSOLUTE item);
