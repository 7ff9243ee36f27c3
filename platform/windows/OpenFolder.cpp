#include "OpenFolder.h"

#include "WideText.h"

#include <windows.h>
#include <shellapi.h>

void OpenFolderInFileBrowser(const std::string& folder)
{
    // The folder goes to the shell as the object to open, never through a command line.
    ShellExecuteW(nullptr, L"open", Widen(folder).c_str(), nullptr, nullptr, SW_SHOW);
}
