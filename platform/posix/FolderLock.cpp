/*
 * Locks a folder with a non-blocking flock on a descriptor of the folder itself, held until the
 * destructor closes it.
 */
#include "FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const std::string& folder)
{
    // A failed creation is not reported here: the open below then fails and gives the reason.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_failure = {errno, std::generic_category()};
        return;
    }
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return;
    // Read errno before close, which may overwrite it.
    m_failure = errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy)
                                     : std::error_code(errno, std::generic_category());
    close(m_fd);
    m_fd = -1;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        close(m_fd);
}
