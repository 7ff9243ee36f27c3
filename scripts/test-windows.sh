#!/bin/sh
# The Windows leg of the tests: cross-builds the program (scripts/build-windows.sh),
# then runs it under Wine in a private network namespace with only loopback up.
set -eu
cd "$(dirname "$0")/.."
# The swarm serves the demo torrent, whatever an earlier configure chose.
scripts/build-windows.sh -DBUILD_TESTING=ON -DPACKFETCH_TORRENT="$PWD/resources/demo/Lumo_Demo_Installer.zip.torrent"
scripts/in-private-network.sh tests/windows/wine_test.sh dist \
  build-windows/program/tests/windows/windows_unit_tests.exe
