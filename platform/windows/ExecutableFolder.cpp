/*
 * Asks Windows for the program's own path and keeps the folder part, trailing separator included.
 */
#include "ExecutableFolder.h"

#include "WideText.h"

#include <windows.h>

#include <string>

std::string ExecutableFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return ".\\";
        // A truncated path returns the full buffer size, so only a smaller length is complete.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // a long path: cut short, try a larger buffer
    }
    // Cuts just after the last separator: C:\a\b.exe gives C:\a\.
    return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1));
}
