#!/bin/sh
# The Windows leg of the tests: cross-builds the program (scripts/build-windows.sh),
# then runs it under Wine in a private network namespace with only loopback up.
set -eu
cd "$(dirname "$0")/.."
# The program with the demo torrent, which the swarm serves, built in.
scripts/build-windows.sh -DBUILD_TESTING=ON

# The console program once more, with the demo torrent's web seed and its one
# tracker on https (the info-hash stays: both are outside the torrent's info).
demo_torrent=$PWD/resources/demo/Lumo_Demo_Installer.zip.torrent
https_torrent=build-windows/https-demo.torrent
/usr/bin/python3 - "$demo_torrent" "$https_torrent" <<'PY'
import sys
import libtorrent as lt
demo = open(sys.argv[1], "rb").read()
torrent = lt.bdecode(demo)
torrent[b"announce"] = b"https://127.0.0.1:8443/announce"
torrent[b"announce-list"] = [[torrent[b"announce"]]]
torrent[b"url-list"] = b"https://127.0.0.1:8443/"
https = lt.bencode(torrent)
assert lt.torrent_info(https).info_hashes() == lt.torrent_info(demo).info_hashes()
open(sys.argv[2], "wb").write(https)
PY
. scripts/compiler-cache.sh
PACKFETCH_WINDOWS_ROOT=$(realpath build-windows/root) cmake -S . -B build-windows/program-https -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=packaging/windows/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release -DPACKFETCH_WERROR=ON \
  -DPACKFETCH_TORRENT="$PWD/$https_torrent" $compiler_cache > /dev/null
cmake --build build-windows/program-https --target packfetch_console

scripts/in-private-network.sh tests/windows/wine_test.sh dist \
  build-windows/program/tests/windows/windows_unit_tests.exe build-windows/program-https/win32/packfetch.com
# The publisher's downloaders, signed with a test authority's key, and the
# plain builds after them.
tests/publisher/downloaders_test.sh
