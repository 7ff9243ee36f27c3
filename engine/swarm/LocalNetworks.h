#pragma once

#include <NetworkInterfaces.h>

#include <libtorrent/address.hpp>
#include <libtorrent/fwd.hpp>

#include <vector>

// The player's own networks, whose peers are reached without crossing the
// home's uplink: the networks of the computer's own addresses (the home's
// IPv4 subnet, its IPv6 prefix) and what is local by its kind (loopback,
// IPv4's private and link-local ranges, IPv6's link-local fe80::/10 and
// unique local fc00::/7). Another of the player's PCs is on them; the uplink
// guard neither holds, paces nor counts the peers there, and libtorrent's
// local peer class (which the user's limits treat as the LAN) holds them.
// libtorrent left alone puts fe80::/10 and the home's global IPv6 prefix in
// the global class, with the internet.
class LocalNetworks {
public:
    // The local ranges, with the networks of `interfaces` (the computer's
    // addresses and their prefixes).
    explicit LocalNetworks(const std::vector<InterfaceAddress>& interfaces);

    bool Holds(const lt::address& address) const;
    // Puts every local range of `filter` (a peer class filter) in
    // libtorrent's local peer class alone.
    void MarkLocal(lt::ip_filter& filter) const;

    bool operator==(const LocalNetworks&) const = default;

private:
    template <typename Address>
    struct Range {
        Address first, last;
        bool operator==(const Range&) const = default;
    };
    void Add(const lt::address& address, int prefixLength);

    std::vector<Range<lt::address_v4>> m_v4;
    std::vector<Range<lt::address_v6>> m_v6;
};
