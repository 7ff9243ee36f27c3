#include "WholeFile.h"

#include "WholeFileParts.h"
#include "WideText.h"

#include <windows.h>

namespace {

std::error_code LastSystemError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// Closes the handle when the scope ends, whichever way it ends.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now and reports whether the close succeeded.
    bool close()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

bool WriteAll(HANDLE file, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Creates "<filename>.XXXXXX" with a fresh random suffix; its name goes to `temporary`.
HANDLE CreateTemporaryBeside(const std::string& filename, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryNameBeside(filename);
        const HANDLE file = CreateFileW(Widen(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

int load_file(const std::string& filename, std::vector<char>& buffer, std::error_code& ec, long long limit)
{
    ec.clear();
    // A reparse point (a link) is opened as itself, not followed, and then
    // refused with anything else that is not a file on a disk.
    FileHandle file(CreateFileW(Widen(filename).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        ec = LastSystemError();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ec = NotARegularFile();
        return -1;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        ec = LastSystemError();
        return -1;
    }
    if (size.QuadPart > limit) {
        ec = FileTooLarge();
        return -2;
    }

    buffer.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < buffer.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data() + done, static_cast<DWORD>(buffer.size() - done), &got, nullptr)) {
            ec = LastSystemError();
            return -3;
        }
        if (got == 0) {
            ec = ShortRead();
            return -3;
        }
        done += got;
    }
    return 0;
}

int SaveFile(const std::string& filename, const std::vector<char>& buffer, std::error_code& ec)
{
    ec.clear();
    std::string temporary;
    FileHandle file(CreateTemporaryBeside(filename, temporary));
    if (!file.valid()) {
        ec = LastSystemError();
        return -1;
    }
    // The rename replaces the old file in one step; write-through makes it
    // reach the disk before the call returns.
    const bool written = WriteAll(file.get(), buffer.data(), buffer.size()) && FlushFileBuffers(file.get())
        && file.close()
        && MoveFileExW(Widen(temporary).c_str(), Widen(filename).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!written) {
        ec = LastSystemError();
        // The temporary file shares nothing, deletion included, while it is open.
        if (file.valid())
            file.close();
        DeleteFileW(Widen(temporary).c_str());
        return -3;
    }
    return 0;
}

void SyncToDisk(const std::string& filename, std::error_code& ec)
{
    ec.clear();
    // FlushFileBuffers needs a handle that may write.
    FileHandle file(CreateFileW(Widen(filename).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !FlushFileBuffers(file.get()))
        ec = LastSystemError();
}

bool IsMissingFile(const std::error_code& ec)
{
    return ec == std::errc::no_such_file_or_directory
           || (ec.category() == std::system_category()
               && (ec.value() == ERROR_FILE_NOT_FOUND || ec.value() == ERROR_PATH_NOT_FOUND));
}
