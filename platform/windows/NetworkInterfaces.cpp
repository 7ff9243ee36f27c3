/*
 * Lists the IPv4 and IPv6 unicast addresses of the adapters that are up, each as text with its
 * prefix length. One buffer receives the whole adapter list, which is then walked by its links. If
 * the query fails, the list is empty.
 */
#include "NetworkInterfaces.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

std::vector<InterfaceAddress> InterfaceAddresses()
{
    std::vector<InterfaceAddress> found;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starts as an overflow so that the loop makes its first call.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the two calls: try again with the size asked.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        // On overflow the call stores the size it needs in `size`, which the next pass allocates.
        result = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return found;
    // The nodes and the addresses they point to lie inside `buffer`, which must not be resized or
    // destroyed during the walk.
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            char text[INET6_ADDRSTRLEN] = {};
            // For a family other than these two the pointer is meaningless, but the check below
            // keeps it from being read.
            const void* bytes = address->sa_family == AF_INET
                                    ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                                    : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
            if ((address->sa_family == AF_INET || address->sa_family == AF_INET6)
                && inet_ntop(address->sa_family, bytes, text, sizeof text) != nullptr)
                found.push_back({text, unicast->OnLinkPrefixLength});
        }
    }
    return found;
}
