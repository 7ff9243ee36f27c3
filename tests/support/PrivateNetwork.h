#pragma once

// For a test program's main, after GoogleTest has read its arguments: moves
// the process into a network namespace of its own with only loopback up
// (unless the tests are only being listed), so that each test process has its
// own ports and nothing it starts (DHT, UPnP, NAT-PMP, local discovery, the
// peers and trackers it spawns) reaches any other host or another test. As
// root it needs nothing more; otherwise it enters a user namespace of its own
// first. Call it before any thread starts: a namespace is a thread's, and only
// threads started afterwards share it. Says why when it fails.
bool EnterPrivateNetworkForTests();
