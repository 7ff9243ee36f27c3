/*
 * Lists the stretches of a regular file that have disk space allocated, as ranges from first byte
 * to one past the last. Links and folders are refused, a file that is not sparse is answered at
 * once, and a sparse one is queried in batches until the volume has reported all its ranges.
 */
#include "DataRanges.h"

#include "WholeFileParts.h"
#include "WideText.h"

#include <windows.h>
#include <winioctl.h>

namespace {

// Built only once the handle is known to be valid, it closes it on each return after that.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

std::error_code LastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

} // namespace

std::vector<ByteRange> DataRanges(const std::string& path, std::error_code& ec)
{
    ec.clear();
    // Opens a link itself rather than its target, so that the attribute check below can see and
    // refuse it.
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ec = LastError();
        return {};
    }
    const HandleCloser closer{file};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        ec = NotARegularFile();
        return {};
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        ec = LastError();
        return {};
    }
    // A file that is not sparse is data from end to end.
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE))
        return size.QuadPart > 0 ? std::vector<ByteRange>{{0, size.QuadPart}} : std::vector<ByteRange>{};
    std::vector<ByteRange> ranges;
    FILE_ALLOCATED_RANGE_BUFFER asked{};
    asked.Length.QuadPart = size.QuadPart;
    for (;;) {
        FILE_ALLOCATED_RANGE_BUFFER found[64];
        DWORD bytes = 0;
        const BOOL done = DeviceIoControl(file, FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked, found, sizeof found,
                                          &bytes, nullptr);
        // ERROR_MORE_DATA still fills the array with valid ranges, so it counts as a full batch
        // and not as a failure.
        if (!done && GetLastError() != ERROR_MORE_DATA) {
            // The volume cannot say where the holes are: all of it is data.
            return size.QuadPart > 0 ? std::vector<ByteRange>{{0, size.QuadPart}} : std::vector<ByteRange>{};
        }
        const DWORD count = bytes / sizeof found[0];
        for (DWORD i = 0; i < count; ++i)
            ranges.push_back({found[i].FileOffset.QuadPart, found[i].FileOffset.QuadPart + found[i].Length.QuadPart});
        // An empty batch must end the loop: ranges.back() needs an element, and the query would
        // not advance.
        if (done || count == 0)
            break;
        // Goes on where the last range ended: with a size of 1'000'000 and a last end of 655'360,
        // the next query covers the remaining 344'640 bytes.
        const std::int64_t next = ranges.back().end;
        asked.FileOffset.QuadPart = next;
        asked.Length.QuadPart = size.QuadPart - next;
    }
    return ranges;
}
