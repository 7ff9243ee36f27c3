#include "PrivateNetwork.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

bool WriteProcFile(const char* path, const std::string& content)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    return written;
}

// A user namespace where this user is root, so that it may make a network
// namespace (and mount a small disk) without privileges outside.
bool UnshareAsUser()
{
    const auto uid = getuid();
    const auto gid = getgid();
    return unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 && WriteProcFile("/proc/self/setgroups", "deny")
        && WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        && WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool LoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// True when the only network interface this process sees is loopback.
bool InPrivateNetwork()
{
    // Asks the kernel (not /sys, which shows the namespace it was mounted in).
    struct if_nameindex* interfaces = ::if_nameindex();
    bool onlyLoopback = interfaces != nullptr;
    for (const struct if_nameindex* entry = interfaces; entry != nullptr && entry->if_index != 0; ++entry)
        onlyLoopback = onlyLoopback && std::string(entry->if_name) == "lo";
    if_freenameindex(interfaces);
    return onlyLoopback;
}

bool EnterPrivateNetwork()
{
    const bool unshared = unshare(CLONE_NEWNET) == 0 || (errno == EPERM && UnshareAsUser());
    return unshared && LoopbackUp() && InPrivateNetwork();
}

} // namespace

bool EnterPrivateNetworkForTests()
{
    if (GTEST_FLAG_GET(list_tests) || EnterPrivateNetwork())
        return true;
    std::cerr << "cannot enter a private network namespace (root, or user namespaces, are needed)\n";
    return false;
}
