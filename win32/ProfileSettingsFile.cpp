#include "ProfileSettingsFile.h"

#include <ErrorText.h>
#include <WideText.h>

#include <windows.h>

namespace {

// The profile functions write a file they create in the ANSI code page, which
// cannot hold every folder name; one that begins with a UTF-16 byte order mark
// they keep in UTF-16. A new file is therefore started with the mark.
void StartAsUtf16(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return; // there already, or not creatable: the write below tells
    const unsigned char byteOrderMark[] = {0xFF, 0xFE};
    DWORD written = 0;
    WriteFile(file, byteOrderMark, sizeof byteOrderMark, &written, nullptr);
    CloseHandle(file);
}

} // namespace

std::optional<std::string> ProfileSettingsFile::ReadValue(std::string_view section, std::string_view key) const
{
    const std::wstring path = Widen(m_path);
    const std::wstring wideSection = Widen(section);
    const std::wstring wideKey = Widen(key);
    // A missing key gives the default: two defaults that differ tell it apart
    // from any stored value.
    wchar_t probe[2] = {};
    if (GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), L"\x01", probe, 2, path.c_str()) == 1
        && probe[0] == L'\x01'
        && GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), L"\x02", probe, 2, path.c_str()) == 1
        && probe[0] == L'\x02')
        return std::nullopt;
    // The profile functions cut what does not fit: the buffer grows until the
    // value leaves room to spare, so that it is read whole.
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), L"", value.data(),
                                                      static_cast<DWORD>(value.size()), path.c_str());
        if (length + 1 < value.size()) {
            value.resize(length);
            return Narrow(value);
        }
        value.resize(value.size() * 2);
    }
}

std::error_code ProfileSettingsFile::WriteValue(std::string_view section, std::string_view key,
                                                const std::string& value) const
{
    const std::wstring path = Widen(m_path);
    StartAsUtf16(path);
    if (WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(), path.c_str()))
        return {};
    return {static_cast<int>(GetLastError()), std::system_category()};
}

void ProfileSettingsFile::RemoveFile() const
{
    DeleteFileW(Widen(m_path).c_str());
}
