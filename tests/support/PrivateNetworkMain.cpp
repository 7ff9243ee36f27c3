// Runs the tests that start BitTorrent sessions, trackers and peers, each
// process in a network namespace of its own (ctest starts one per test), so
// tests run side by side without sharing a port or reaching another host.
#include "PrivateNetwork.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!EnterPrivateNetworkForTests())
        return 1;
    return RUN_ALL_TESTS();
}
