#pragma once

#include <string>
#include <vector>

// An address of one of this computer's network interfaces, as text, and the
// length of the prefix that its network shares (24 for 192.168.1.5/24, 64
// for a home's IPv6 prefix).
struct InterfaceAddress {
    std::string address;
    int prefixLength = 0;
};

// Every IPv4 and IPv6 address of the computer's interfaces that are up,
// loopback included; none when the system cannot tell.
std::vector<InterfaceAddress> InterfaceAddresses();
