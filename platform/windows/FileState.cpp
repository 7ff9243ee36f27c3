#include "FileState.h"

#include "WideText.h"

#include <windows.h>

namespace {

std::int64_t Steps(const LARGE_INTEGER& time)
{
    return time.QuadPart;
}

std::uint64_t Joined(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Closes the handle when the scope ends.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

} // namespace

FileState ReadFileState(const std::string& path, std::error_code& ec)
{
    ec.clear();
    // Reading attributes needs no access to the content, and shares the file
    // with every other program, also one about to delete it.
    const HANDLE file = CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ec = {static_cast<int>(GetLastError()), std::system_category()};
        return {};
    }
    const HandleCloser closer{file};
    BY_HANDLE_FILE_INFORMATION identity{};
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandle(file, &identity)
        || !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
        ec = {static_cast<int>(GetLastError()), std::system_category()};
        return {};
    }
    return {static_cast<std::int64_t>(Joined(identity.nFileSizeHigh, identity.nFileSizeLow)), Steps(times.LastWriteTime),
            Steps(times.ChangeTime), identity.dwVolumeSerialNumber,
            Joined(identity.nFileIndexHigh, identity.nFileIndexLow)};
}

PathEntry ReadPathEntry(const std::string& path, std::error_code& ec)
{
    ec.clear();
    const std::wstring wide = Widen(path);
    // The folder's own entry for the name, as a listing of the folder shows
    // it: a link (a symbolic link, a junction) is itself, not what it leads
    // to, even when that is gone.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            ec = {static_cast<int>(error), std::system_category()};
        return {};
    }
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {PathKind::Link};
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {PathKind::Folder};
    const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ec = {static_cast<int>(GetLastError()), std::system_category()};
        return {};
    }
    const HandleCloser closer{file};
    BY_HANDLE_FILE_INFORMATION identity{};
    if (GetFileType(file) != FILE_TYPE_DISK)
        return {PathKind::Other};
    if (!GetFileInformationByHandle(file, &identity)) {
        ec = {static_cast<int>(GetLastError()), std::system_category()};
        return {};
    }
    return {PathKind::RegularFile, identity.nNumberOfLinks};
}
