/*
 * Forks and execs a command with its output sent to a log file, then polls for its end. m_reaped
 * records that Wait has collected the status; from then on the pid may belong to another process,
 * so Running and the destructor look at it first. FreePort draws random ports until one binds for
 * both TCP and UDP.
 */
#include "Process.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

Process::Process(const std::vector<std::string>& argv, const std::string& logFile)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // A test that dies (an abort, a sanitizer's report) takes its servers with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO); // some read commands from a terminal
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execvp(args[0], args.data());
        // Reached only when exec fails: Wait then gives 127. _exit skips the exit handlers and
        // stdio buffers copied from the parent.
        _exit(127);
    }
}

Process::~Process()
{
    if (!m_reaped && Running()) {
        Signal(SIGTERM);
        // A child killed by SIGTERM also gives -1, but with m_reaped set; only a real timeout goes
        // on to SIGKILL.
        if (Wait(10) == -1 && !m_reaped) {
            Signal(SIGKILL);
            Wait(10);
        }
    } else if (!m_reaped) {
        waitpid(m_pid, nullptr, 0);
    }
}

bool Process::Running() const
{
    // Looks without reaping, so that Wait still gets the exit status.
    siginfo_t info {};
    // waitid also returns 0 while the child still runs, and then leaves si_pid at zero.
    return !m_reaped && waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
        && info.si_pid == 0;
}

void Process::Signal(int number) const
{
    kill(m_pid, number);
}

int Process::Wait(double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

namespace {

bool CanBind(int type, int port)
{
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

} // namespace

int FreePort()
{
    // The pid keeps processes started in the same second from sharing a seed.
    static std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
    std::uniform_int_distribution<int> range(20000, 60000);
    for (;;) {
        const int port = range(random);
        if (CanBind(SOCK_STREAM, port) && CanBind(SOCK_DGRAM, port))
            return port;
    }
}
