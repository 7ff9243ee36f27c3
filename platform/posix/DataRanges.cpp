/*
 * Lists the stretches of a regular file that hold data, leaving out the holes of a sparse one, as
 * ranges from first byte to one past the last, in rising order. One descriptor serves both the
 * type check and the walk.
 */
#include "DataRanges.h"

#include "WholeFileParts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<ByteRange> DataRanges(const std::string& path, std::error_code& ec)
{
    ec.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        ec = errno == ELOOP ? NotARegularFile() : std::error_code(errno, std::system_category());
        return {};
    }
    std::vector<ByteRange> ranges;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        ec = {errno, std::system_category()};
    } else if (!S_ISREG(status.st_mode)) {
        ec = NotARegularFile();
    } else {
        const std::int64_t size = status.st_size;
        for (std::int64_t at = 0; at < size;) {
            const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
            if (data < 0) {
                // ENXIO: no data past `at`. Any other answer: the file system
                // cannot tell, so all of what is left counts as data.
                if (errno != ENXIO)
                    ranges.push_back({at, size});
                break;
            }
            // The end of the file counts as a hole, so the last stretch ends too. With 12288 bytes
            // and a hole from 4096 to 8192, the loop adds {0, 4096}, then {8192, 12288}.
            const off_t hole = ::lseek(fd, data, SEEK_HOLE);
            const std::int64_t end = hole < 0 ? size : static_cast<std::int64_t>(hole);
            ranges.push_back({static_cast<std::int64_t>(data), end});
            at = end;
        }
    }
    ::close(fd);
    return ranges;
}
