/*
 * Builds a second network namespace with the ip command and runs work inside it. The constructor
 * chains its commands with &&, so the first failure skips the rest and leaves Up() false; the
 * destructor asks for the deletion either way.
 */
#include "PeerHost.h"

#include "Process.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

bool Ip(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"/sbin/ip"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const TempDir logs;
    return Process(command, logs / "ip.log").Wait(30) == 0;
}

} // namespace

PeerHost::PeerHost() : m_name("packfetch-peer-" + std::to_string(getpid()))
{
    // Linux allows 15 characters in an interface name; pid 1234567 gives "pf34567".
    const std::string veth = "pf" + std::to_string(getpid() % 100000);
    m_up = Ip({"netns", "add", m_name})
        && Ip({"link", "add", veth, "type", "veth", "peer", "name", "eth0", "netns", m_name})
        && Ip({"addr", "add", std::string(kOurAddress) + "/24", "dev", veth}) && Ip({"link", "set", veth, "up"})
        && Ip({"-n", m_name, "addr", "add", std::string(kItsAddress) + "/24", "dev", "eth0"})
        && Ip({"-n", m_name, "link", "set", "eth0", "up"}) && Ip({"-n", m_name, "link", "set", "lo", "up"});
}

PeerHost::~PeerHost()
{
    Ip({"netns", "del", m_name}); // its end of the pair goes with it, and so does ours
}

void PeerHost::Run(const std::function<void()>& work) const
{
    // setns moves only the calling thread, so a short-lived one enters and the caller stays where
    // it was.
    std::thread([&] {
        const int there = open(("/var/run/netns/" + m_name).c_str(), O_RDONLY | O_CLOEXEC);
        if (there >= 0 && setns(there, CLONE_NEWNET) == 0)
            work();
        if (there >= 0)
            close(there);
    }).join();
}
