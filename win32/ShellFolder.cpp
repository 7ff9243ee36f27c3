/*
 * Turns a shell item into its path, treating failure and an empty path alike as no folder.
 */
#include "ShellFolder.h"

#include <WideText.h>

#include <shlobj.h>

std::optional<std::string> FileSystemFolder(PCIDLIST_ABSOLUTE item)
{
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(item, folder) || folder[0] == L'\0')
        return std::nullopt;
    return Narrow(folder);
}
