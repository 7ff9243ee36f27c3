#include "OpenFolder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child: tells the parent why it could not go on, and ends.
[[noreturn]] void ReportAndExit(int reportFd)
{
    const int error = errno;
    (void)!write(reportFd, &error, sizeof error);
    _exit(127);
}

} // namespace

std::error_code OpenFolderInFileBrowser(const std::string& folder)
{
    std::string program = "xdg-open";
    std::string argument = folder;
    char* const argv[] = {program.data(), argument.data(), nullptr};

    // The children write errno here when they fail; a successful exec closes
    // the pipe unwritten.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {errno, std::generic_category()};

    // The browser is started by a grandchild, so it is not our child to reap
    // and we wait only for the short-lived middle process.
    const pid_t middle = fork();
    if (middle == 0) {
        const pid_t browser = fork();
        if (browser == 0) {
            // libtorrent opens its sockets without close-on-exec: the browser
            // must not keep our listen port and files open after we exit.
            if (report[1] > STDERR_FILENO + 1)
                close_range(STDERR_FILENO + 1, report[1] - 1, 0);
            closefrom(report[1] + 1);
            // The terminal mode ignores SIGPIPE; the browser gets the default.
            signal(SIGPIPE, SIG_DFL);
            execvp(argv[0], argv);
            ReportAndExit(report[1]);
        }
        if (browser < 0)
            ReportAndExit(report[1]);
        _exit(0);
    }
    const int forkError = errno;
    close(report[1]);
    if (middle < 0) {
        close(report[0]);
        return {forkError, std::generic_category()};
    }
    waitpid(middle, nullptr, 0);
    int childError = 0;
    ssize_t got;
    do
        got = read(report[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError))
        return {childError, std::generic_category()};
    return {};
}
