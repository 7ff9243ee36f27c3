#include "SequentialFile.h"

#include "WholeFileParts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO or a device where an installer file belongs would hold a check (and
// the close that waits for it) for as long as nothing writes to it: O_NONBLOCK
// keeps the open from waiting, and only a regular file is read. A link is not
// followed (ELOOP): what a check reads is the file in the folder.
SequentialFile::SequentialFile(const std::string& path, std::error_code& ec)
    : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK))
{
    ec.clear();
    if (m_fd < 0) {
        ec = errno == ELOOP ? NotARegularFile() : std::error_code(errno, std::system_category());
        return;
    }
    struct stat status {};
    if (::fstat(m_fd, &status) != 0)
        ec = {errno, std::system_category()};
    else if (!S_ISREG(status.st_mode))
        ec = NotARegularFile();
    if (ec) {
        ::close(m_fd);
        m_fd = -1;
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
