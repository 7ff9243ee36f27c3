#include "FolderLock.h"

#include "FolderMutexName.h"
#include "WideText.h"

#include <windows.h>

#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <string>

namespace {

// The folder's one name however it was written (a relative path, other
// letter case, a link): the system's final path of an open handle, upper-case.
std::wstring CanonicalName(const std::wstring& folder)
{
    const HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    if (length >= name.size()) {
        name.resize(length);
        length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (length == 0 || length >= name.size())
        return {};
    name.resize(length);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return name;
}

} // namespace

// Object names cannot hold backslashes, and a hash keeps long paths within the
// limit of their length. "Global\" spans every logon session: two users, or
// one user logged on twice, sharing a folder see each other's lock.
std::wstring FolderMutexName(const std::string& folder)
{
    const std::wstring canonical = CanonicalName(Widen(folder));
    if (canonical.empty())
        return {};
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const wchar_t c : canonical) {
        hash ^= static_cast<std::uint64_t>(c);
        hash *= 1099511628211ull;
    }
    std::wstring name = L"Global\\PackFetch-folder-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += L"0123456789abcdef"[(hash >> shift) & 0xF];
    return name;
}

// A named mutex in place of the file lock of POSIX: the system releases it
// however the process ends.
FolderLock::FolderLock(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(Widen(folder)), ignored);
    const std::wstring name = FolderMutexName(folder);
    if (name.empty()) {
        m_failure = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    const DWORD error = GetLastError();
    // A copy run by another user, or as administrator, made the mutex with
    // rights this one does not have: the folder is theirs.
    if ((mutex == nullptr && error == ERROR_ACCESS_DENIED) || (mutex != nullptr && error == ERROR_ALREADY_EXISTS)) {
        if (mutex != nullptr)
            CloseHandle(mutex);
        m_failure = std::make_error_code(std::errc::device_or_resource_busy);
        return;
    }
    if (mutex == nullptr) {
        m_failure = {static_cast<int>(error), std::system_category()};
        return;
    }
    m_lock = mutex;
}

FolderLock::~FolderLock()
{
    if (m_lock != nullptr)
        CloseHandle(m_lock);
}
