#!/bin/sh
# Installs what is missing, builds with warnings as errors, builds the Debian
# package, and runs every test inside a private network namespace with only
# loopback up; then the Windows leg: the cross build and its tests under Wine.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The tests' swarms serve the demo torrent: each build carries it, whatever
# torrent an earlier configure of the same folders chose.
demo_torrent=$PWD/resources/demo/Lumo_Demo_Installer.zip.torrent
scripts/build.sh -DPACKFETCH_WERROR=ON -DPACKFETCH_TORRENT="$demo_torrent"
scripts/package.sh -DPACKFETCH_TORRENT="$demo_torrent"
scripts/in-private-network.sh ctest --test-dir build --output-on-failure --timeout 900 "$@"
# A run narrowed by ctest's arguments is for the Linux tests alone.
[ $# -gt 0 ] || scripts/test-windows.sh
