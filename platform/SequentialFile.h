#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

// A file read from its start towards its end in long reads, as a check of the
// payload reads it: the system is told so, and reads ahead of the reader (on
// a hard disk, a few long reads in order are what it does best).
class SequentialFile {
public:
    // Opens the regular file at `path` (UTF-8) for reading, not following a
    // link there; anything else (a FIFO, a device, a link) gives "not a regular
    // file" in `ec`. See Opened.
    SequentialFile(const std::string& path, std::error_code& ec);
    ~SequentialFile();
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    bool Opened() const;
    // Tells the system that `length` bytes from `offset` are to be read next,
    // so that it reads them in as few long requests as it can, while the
    // reader takes them in shorter reads. Only a hint: nothing happens where
    // the system has no such call.
    void Prefetch(std::int64_t offset, std::int64_t length);
    // Reads into `buffer` from `offset` until it is full or the file ends;
    // how many bytes it read. `ec` holds the system's error when a read failed.
    std::size_t ReadAt(std::int64_t offset, std::span<char> buffer, std::error_code& ec);

private:
#ifdef _WIN32
    void* m_handle;
#else
    int m_fd;
#endif
};
