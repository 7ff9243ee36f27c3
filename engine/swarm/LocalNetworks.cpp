#include "LocalNetworks.h"

#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>

#include <algorithm>
#include <cstdint>

namespace {

// Local by their kind, whatever the interfaces: loopback, IPv4's private
// ranges (libtorrent's own local ones) and link-local, IPv6's unique local
// and link-local ranges.
constexpr struct {
    const char* address;
    int prefixLength;
} kLocalByKind[] = {
    {"127.0.0.0", 8}, {"10.0.0.0", 8}, {"172.16.0.0", 12}, {"192.168.0.0", 16}, {"169.254.0.0", 16},
    {"::1", 128},     {"fc00::", 7},   {"fe80::", 10},
};

// A network wider than this is no home's (a tunnel's catch-all, a mask the
// system got wrong): an interface address with such a prefix adds itself alone.
constexpr int kWidestV4 = 8;
constexpr int kWidestV6 = 32;

template <typename Range, typename Address>
bool InAny(const std::vector<Range>& ranges, const Address& address)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const Range& range) { return !(address < range.first) && !(range.last < address); });
}

} // namespace

LocalNetworks::LocalNetworks(const std::vector<InterfaceAddress>& interfaces)
{
    for (const auto& local : kLocalByKind)
        Add(lt::make_address(local.address), local.prefixLength);
    for (const InterfaceAddress& own : interfaces) {
        boost::system::error_code invalid;
        const lt::address address = lt::make_address(own.address, invalid);
        if (invalid)
            continue;
        const int widest = address.is_v4() ? kWidestV4 : kWidestV6;
        Add(address, own.prefixLength < widest ? (address.is_v4() ? 32 : 128) : own.prefixLength);
    }
}

void LocalNetworks::Add(const lt::address& address, int prefixLength)
{
    if (address.is_v4()) {
        const std::uint32_t host = prefixLength >= 32 ? 0 : 0xffffffffU >> prefixLength;
        const std::uint32_t bits = address.to_v4().to_uint();
        const Range<lt::address_v4> range{lt::address_v4(bits & ~host), lt::address_v4(bits | host)};
        if (std::find(m_v4.begin(), m_v4.end(), range) == m_v4.end())
            m_v4.push_back(range);
        return;
    }
    lt::address_v6::bytes_type first = address.to_v6().to_bytes();
    lt::address_v6::bytes_type last = first;
    for (int bit = std::max(prefixLength, 0); bit < 128; ++bit) {
        const auto mask = static_cast<unsigned char>(0x80U >> (bit % 8));
        first[static_cast<std::size_t>(bit / 8)] &= static_cast<unsigned char>(~mask);
        last[static_cast<std::size_t>(bit / 8)] |= mask;
    }
    const Range<lt::address_v6> range{lt::address_v6(first), lt::address_v6(last)};
    if (std::find(m_v6.begin(), m_v6.end(), range) == m_v6.end())
        m_v6.push_back(range);
}

bool LocalNetworks::Holds(const lt::address& address) const
{
    if (address.is_v4())
        return InAny(m_v4, address.to_v4());
    // A link-local peer's interface (its scope) is no part of where it is.
    const lt::address_v6 v6(address.to_v6().to_bytes());
    return v6.is_v4_mapped() ? InAny(m_v4, lt::make_address_v4(lt::v4_mapped, v6)) : InAny(m_v6, v6);
}

void LocalNetworks::MarkLocal(lt::ip_filter& filter) const
{
    const std::uint32_t local = 1U << static_cast<std::uint32_t>(lt::session::local_peer_class_id);
    for (const auto& range : m_v4)
        filter.add_rule(lt::address(range.first), lt::address(range.last), local);
    for (const auto& range : m_v6)
        filter.add_rule(lt::address(range.first), lt::address(range.last), local);
}
