/*
 * Reads stretches of a file at given offsets, with hints that let the kernel fetch data early. The
 * constructor opens the descriptor and the destructor closes it; Opened tells whether there is
 * one. ReadAt uses pread, so no file position carries over between calls.
 */
#include "SequentialFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SequentialFile::SequentialFile(const std::string& path, std::error_code& ec)
    : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    // The open already ran in the initialiser list; clearing `ec` leaves its errno intact for the
    // lines below.
    ec.clear();
    if (m_fd < 0) {
        ec = {errno, std::system_category()};
        return;
    }
    // Doubles the kernel's read-ahead for this descriptor: it reads the next
    // stretch while the last one is hashed.
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

SequentialFile::~SequentialFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SequentialFile::Opened() const
{
    return m_fd >= 0;
}

void SequentialFile::Prefetch(std::int64_t offset, std::int64_t length)
{
    ::posix_fadvise(m_fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

std::size_t SequentialFile::ReadAt(std::int64_t offset, std::span<char> buffer, std::error_code& ec)
{
    ec.clear();
    std::size_t done = 0;
    // pread may return less than asked, so it is repeated from where it stopped.
    while (done < buffer.size()) {
        const ssize_t got = ::pread(m_fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ec = {errno, std::system_category()};
            break;
        }
        // End of file is no error: 100 bytes wanted at offset 960 of a 1000-byte file return 40,
        // with `ec` clear.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
