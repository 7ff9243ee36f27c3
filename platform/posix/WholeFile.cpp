#include "WholeFile.h"

#include "WholeFileParts.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::error_code LastSystemError()
{
    return {errno, std::system_category()};
}

// Closes the descriptor when the scope ends, whichever way it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the close succeeded; a failed close can
    // mean that written data never reached the disk.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates "<filename>.XXXXXX" with a fresh random suffix, as mkstemp does, but
// with the mode an ordinary new file gets (0666 less the umask) where mkstemp
// gives 0600. Its name goes to `temporary`.
int CreateTemporaryBeside(const std::string& filename, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryNameBeside(filename);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Makes a finished rename survive a power loss; best effort, as not every
// filesystem can sync a folder.
void SyncFolderOf(const std::string& filename)
{
    const std::filesystem::path folder = std::filesystem::path(filename).parent_path();
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

} // namespace

int load_file(const std::string& filename, std::vector<char>& buffer, std::error_code& ec, long long limit)
{
    ec.clear();
    // Without O_NONBLOCK the open of a FIFO waits for a writer; O_NOFOLLOW
    // refuses a link (ELOOP).
    FileDescriptor file(::open(filename.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file.valid()) {
        ec = errno == ELOOP ? NotARegularFile() : LastSystemError();
        return -1;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        ec = LastSystemError();
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ec = NotARegularFile();
        return -1;
    }
    if (info.st_size > limit) {
        ec = FileTooLarge();
        return -2;
    }

    buffer.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(file.get(), buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ec = LastSystemError();
            return -3;
        }
        if (got == 0) {
            ec = ShortRead();
            return -3;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int SaveFile(const std::string& filename, const std::vector<char>& buffer, std::error_code& ec)
{
    ec.clear();
    std::string temporary;
    FileDescriptor file(CreateTemporaryBeside(filename, temporary));
    if (!file.valid()) {
        ec = LastSystemError();
        return -1;
    }
    struct stat target {};
    const bool written = (::stat(filename.c_str(), &target) != 0 || ::fchmod(file.get(), target.st_mode & 07777) == 0)
        && WriteAll(file.get(), buffer.data(), buffer.size()) && ::fsync(file.get()) == 0 && file.close()
        && ::rename(temporary.c_str(), filename.c_str()) == 0;
    if (!written) {
        ec = LastSystemError();
        ::unlink(temporary.c_str());
        return -3;
    }
    SyncFolderOf(filename);
    return 0;
}

void SyncToDisk(const std::string& filename, std::error_code& ec)
{
    ec.clear();
    // A descriptor opened for reading is enough to flush the file's pages.
    FileDescriptor file(::open(filename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid() || ::fdatasync(file.get()) != 0)
        ec = LastSystemError();
}

bool IsMissingFile(const std::error_code& ec)
{
    return ec == std::errc::no_such_file_or_directory;
}
