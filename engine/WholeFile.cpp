/*
 * Reads a file whole into memory and replaces a file whole on disk. Saving fills a temporary file
 * beside the target, syncs and closes it, and only then renames it over the target, so that a
 * failure before the rename leaves the old content in place. A result of 0 is success and a
 * negative one names the stage that failed; loading also reports the system's error.
 */
#include "WholeFile.h"

#include <libtorrent/error.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

lt::error_code LastSystemError()
{
    return lt::error_code(errno, boost::system::system_category());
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
        // The member is cleared before the close, so the destructor cannot close the same number
        // again, even when this close fails.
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
        // A write of zero bytes counts as failure, or the loop could spin without progress.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a finished rename survive a power loss; best effort, as not every
// filesystem can sync a folder.
void SyncFolderOf(const std::string& filename)
{
    std::string folder = std::filesystem::path(filename).parent_path().string();
    if (folder.empty())
        folder = ".";
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

} // namespace

int load_file(const std::string& filename, std::vector<char>& buffer, lt::error_code& ec)
{
    ec.clear();
    FileDescriptor file(::open(filename.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        ec = LastSystemError();
        return -1;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        ec = LastSystemError();
        return -1;
    }
    // Checked before the buffer grows, so an oversized file costs no memory; one of exactly the
    // limit still loads.
    if (info.st_size > kLoadFileLimit) {
        ec = lt::errors::metadata_too_large;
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
        // The file became shorter after fstat. No call failed, so `ec` stays clear and only the
        // return value tells.
        if (got == 0)
            return -3;
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

int SaveFile(const std::string& filename, const std::vector<char>& buffer)
{
    // The same folder means the same filesystem, which rename needs to replace the target in one
    // step.
    std::string temporary = filename + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.valid())
        return -1;

    // The order matters: data is synced before the rename can make it visible. When a step fails,
    // the later ones are skipped and the destructor closes what is still open.
    const bool written = WriteAll(file.get(), buffer.data(), buffer.size())
        && ::fsync(file.get()) == 0 && file.close();
    if (!written || ::rename(temporary.c_str(), filename.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return -3;
    }
    SyncFolderOf(filename);
    return 0;
}
