#include "OpenFolder.h"

#include "WideText.h"

#include <windows.h>
#include <shellapi.h>

std::error_code OpenFolderInFileBrowser(const std::string& folder)
{
    // The folder goes to the shell as the object to open, never through a command line.
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", Widen(folder).c_str(), nullptr, nullptr, SW_SHOW);
    // A value above 32 means the shell started it; below, GetLastError says why.
    if (reinterpret_cast<INT_PTR>(result) > 32)
        return {};
    return {static_cast<int>(GetLastError()), std::system_category()};
}
