#include "SequentialFile.h"

#include "WholeFileParts.h"
#include "WideText.h"

#include <windows.h>

#include <algorithm>

SequentialFile::SequentialFile(const std::string& path, std::error_code& ec)
    // FILE_FLAG_SEQUENTIAL_SCAN makes the cache manager read ahead of the
    // reader, in longer stretches than for a file read at random. A reparse
    // point (a link, a junction) is opened as itself and refused: what a check
    // reads is the file in the folder.
    : m_handle(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))
{
    ec.clear();
    if (m_handle == INVALID_HANDLE_VALUE) {
        ec = {static_cast<int>(GetLastError()), std::system_category()};
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(m_handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(m_handle, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ec = NotARegularFile();
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
}

SequentialFile::~SequentialFile()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

bool SequentialFile::Opened() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

// The cache manager reads ahead of a handle opened for sequential reading by
// itself.
void SequentialFile::Prefetch(std::int64_t, std::int64_t) {}

std::size_t SequentialFile::ReadAt(std::int64_t offset, std::span<char> buffer, std::error_code& ec)
{
    ec.clear();
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(m_handle, buffer.data() + done, wanted, &got, &position)) {
            const DWORD error = GetLastError();
            if (error != ERROR_HANDLE_EOF)
                ec = {static_cast<int>(error), std::system_category()};
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}
