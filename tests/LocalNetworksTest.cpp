#include <swarm/LocalNetworks.h>

#include <gtest/gtest.h>

namespace {

// Which peers are on the player's own networks, with a computer on a home
// IPv4 subnet of public addresses, a home IPv6 prefix, link-local IPv6 and an
// address whose prefix no home has.
TEST(LocalNetworks, HoldTheComputersOwnNetworksAndWhatIsLocalByKind)
{
    const LocalNetworks networks({{"203.0.113.5", 24},
                                  {"2001:db8:44:1::5", 64},
                                  {"fe80::5", 64},
                                  {"198.18.0.9", 0},
                                  {"not an address", 24}});
    const struct {
        const char* address;
        bool local;
    } cases[] = {
        {"203.0.113.200", true},        // the home's subnet
        {"203.0.114.1", false},         // the next one
        {"2001:db8:44:1::99", true},    // the home's IPv6 prefix
        {"2001:db8:44:2::1", false},    // another prefix of the same provider
        {"fe80::abcd", true},           // link-local: another PC at home
        {"fe80::abcd%1", true},         // on a named interface
        {"fd12:3456::1", true},         // unique local
        {"::1", true},
        {"127.0.0.1", true},
        {"10.1.2.3", true},             // private, as libtorrent takes it
        {"192.168.7.7", true},
        {"169.254.3.3", true},
        {"198.18.0.9", true},           // an address too widely masked counts alone
        {"198.18.3.1", false},
        {"::ffff:203.0.113.7", true},   // IPv4 in IPv6's clothes
        {"::ffff:8.8.8.8", false},
        {"8.8.8.8", false},
        {"2a00:1450::1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(networks.Holds(lt::make_address(c.address)), c.local) << c.address;
}

} // namespace
