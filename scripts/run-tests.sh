#!/bin/sh
# Installs what is missing, builds with warnings as errors, builds the Debian
# package, and runs the tests side by side, each inside a private network
# namespace of its own with only loopback up; then the Windows leg: the cross
# build and its tests under Wine. The tests mostly wait on their swarms, so
# twice as many run as there are cores (CTEST_PARALLEL_LEVEL chooses otherwise).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# One build makes the package and the tests: they test the objects it ships,
# with the demo torrent that the tests' swarms serve built in.
PACKFETCH_PACKAGE_BUILD_DIR=build scripts/package.sh -DBUILD_TESTING=ON > /dev/null
scripts/in-private-network.sh ctest --test-dir build --output-on-failure \
  --parallel "${CTEST_PARALLEL_LEVEL:-$(($(nproc) * 2))}" "$@"
# A run narrowed by ctest's arguments is for the Linux tests alone.
[ $# -gt 0 ] || scripts/test-windows.sh
