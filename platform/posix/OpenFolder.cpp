#include "OpenFolder.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

void OpenFolderInFileBrowser(const std::string& folder)
{
    std::string program = "xdg-open";
    std::string argument = folder;
    char* const argv[] = {program.data(), argument.data(), nullptr};

    // The browser is started by a grandchild, so it is not our child to reap
    // and we wait only for the short-lived middle process.
    const pid_t middle = fork();
    if (middle == 0) {
        if (fork() == 0) {
            // libtorrent opens its sockets without close-on-exec: the browser
            // must not keep our listen port and files open after we exit.
            closefrom(STDERR_FILENO + 1);
            // The terminal mode ignores SIGPIPE; the browser gets the default.
            signal(SIGPIPE, SIG_DFL);
            execvp(argv[0], argv);
        }
        _exit(0);
    }
    if (middle > 0)
        waitpid(middle, nullptr, 0);
}
