#pragma once

#include "LocalSwarm.h"

#include <gtest/gtest.h>

// Base of every test that starts a BitTorrent session: it must run in a
// private network namespace with only loopback (scripts/in-private-network.sh).
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InPrivateNetwork())
            GTEST_FAIL() << "run the tests inside a private network namespace (scripts/in-private-network.sh)";
    }
};
