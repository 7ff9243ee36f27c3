/*
 * Lists the IPv4 and IPv6 addresses of the interfaces that are up, each as text with its prefix
 * length. It walks the list that getifaddrs allocates and counts the bits of each netmask. A
 * failed query gives an empty list, the same as no address found.
 */
#include "NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <bit>
#include <cstdint>

namespace {

// The bits set in the `size` bytes of a netmask.
int MaskBits(const unsigned char* mask, std::size_t size)
{
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i)
        bits += std::popcount(static_cast<unsigned>(mask[i]));
    return bits;
}

} // namespace

std::vector<InterfaceAddress> InterfaceAddresses()
{
    std::vector<InterfaceAddress> found;
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0)
        return found;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may leave the address or the netmask null, and both are dereferenced below.
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || !(entry->ifa_flags & IFF_UP))
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
                found.push_back({text, MaskBits(reinterpret_cast<const unsigned char*>(&mask->sin_addr), 4)});
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            const auto* mask = reinterpret_cast<const sockaddr_in6*>(entry->ifa_netmask);
            if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text) != nullptr)
                found.push_back({text, MaskBits(mask->sin6_addr.s6_addr, 16)});
        }
    }
    // The entries and the addresses they point to belong to this list, so it is freed only after
    // the walk.
    freeifaddrs(first);
    return found;
}
