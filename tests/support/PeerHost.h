#pragma once

#include <functional>
#include <string>

// Another computer on the test's network: a network namespace of its own,
// joined to the test's by a veth pair, the test at 10.99.0.1 and the other at
// 10.99.0.2. Two peers on one address would take each other for themselves.
// Needs root.
class PeerHost {
public:
    PeerHost();
    ~PeerHost();
    PeerHost(const PeerHost&) = delete;
    PeerHost& operator=(const PeerHost&) = delete;

    bool Up() const { return m_up; }
    static constexpr const char* kOurAddress = "10.99.0.1";
    static constexpr const char* kItsAddress = "10.99.0.2";

    // Runs `work` on a thread that lives on the other computer: every thread
    // it starts (a libtorrent session's) lives there too. Waits for it.
    void Run(const std::function<void()>& work) const;

private:
    std::string m_name;
    bool m_up = false;
};
