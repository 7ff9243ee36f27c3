#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A child process started without a shell, ended (SIGTERM) and reaped when the
// object goes.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& logFile);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running() const;
    void Signal(int number) const;
    // Waits for the process to end; its exit code, or -1 after a timeout or a signal.
    int Wait(double timeoutSeconds);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// A TCP and UDP port on 127.0.0.1 that nothing is bound to right now.
int FreePort();
