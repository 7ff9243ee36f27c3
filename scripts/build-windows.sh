#!/bin/sh
# Cross-builds the Windows program on Debian 12: installs the MinGW-w64
# toolchain and Wine, builds libtorrent-rasterbar from Debian's own source
# package as a static library (once per libtorrent and compiler version; it is
# kept outside the checkout, in ~/.cache/packfetch or $PACKFETCH_CACHE, and
# build-windows/root points to it), then the program. Extra arguments go to the program's CMake configure step, e.g.
# -DPACKFETCH_TORRENT=FILE. Writes dist/windows/packfetch.exe (the window) and
# packfetch.com (the same program for the console), which need no DLL beyond
# Windows' own, dist/packfetch-<version>-win64.zip holding both, and the
# installer dist/packfetch-<version>-win64-setup.exe.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
work=$top/build-windows
toolchain=$top/packaging/windows/mingw-w64.cmake

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

scripts/install-deps.sh --windows

# The cross-built libraries are kept outside the checkout, so that every
# clone on the machine (and CI's) shares them; another libtorrent or another
# compiler gets libraries of its own.
version_of() { apt-cache policy "$1" | sed -n 's/^ *Candidate: //p' | tr ':' '_'; }
cache=${PACKFETCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/packfetch}
root=$cache/windows-libtorrent-$(version_of libtorrent-rasterbar-dev)-mingw-$(version_of g++-mingw-w64-x86-64-posix)
mkdir -p "$work"
ln -sfn "$root" "$work/root"
export PACKFETCH_WINDOWS_ROOT="$root"

# Boost is header-only for libtorrent: a link to the build machine's headers,
# alone in the cross root, so that none of the machine's other headers are seen.
mkdir -p "$root/include"
[ -e "$root/include/boost" ] || ln -s /usr/include/boost "$root/include/boost"

if [ ! -e "$root/lib/libtorrent-rasterbar.a" ]; then
  # Debian's source of the very libtorrent the Linux build uses, through a
  # source entry for the archive the machine already installs from.
  if ! apt-get source --print-uris libtorrent-rasterbar > /dev/null 2>&1; then
    entry=/etc/apt/sources.list.d/packfetch-sources.sources
    if [ -e /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$entry" > /dev/null
    else
      sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | as_root tee "${entry%.sources}.list" > /dev/null
    fi
    as_root apt-get update -q
  fi
  started=$(date +%s)
  rm -rf "$work/src"
  mkdir -p "$work/src"
  (cd "$work/src" && apt-get source -q libtorrent-rasterbar)
  source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libtorrent-rasterbar-*' | head -n 1)
  # No crypto library of its own: libtorrent then hashes through Windows' API.
  # Its own warnings are its maintainers' matter: kept out of our build's log.
  cmake -S "$source_dir" -B "$work/libtorrent" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$root" \
    -DCMAKE_CXX_FLAGS=-w \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_STANDARD=20 \
    -DBoost_INCLUDE_DIR="$root/include" -DBoost_NO_BOOST_CMAKE=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GnuTLS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_LibGcrypt=ON
  cmake --build "$work/libtorrent"
  cmake --install "$work/libtorrent" > /dev/null
  echo "libtorrent-rasterbar cross-built in $(($(date +%s) - started)) s"
fi

cmake -S . -B "$work/program" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DPACKFETCH_WERROR=ON "$@"
cmake --build "$work/program"

version=$(sed -n 's/^project(PackFetch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf dist/windows
mkdir -p dist/windows
for program in packfetch.exe packfetch.com; do
  x86_64-w64-mingw32-strip -o "dist/windows/$program" "$work/program/win32/$program"
done
zip_file=$top/dist/packfetch-$version-win64.zip
rm -f "$zip_file"
(cd dist/windows && zip -q -9 "$zip_file" packfetch.exe packfetch.com)
installer=$top/dist/packfetch-$version-win64-setup.exe
makensis -V2 -DVERSION="$version" -DPROGRAMS="$top/dist/windows" -DOUTFILE="$installer" \
  -DICON="$work/program/win32/packfetch.ico" packaging/windows/installer.nsi
echo "built in dist/: windows/packfetch.exe, windows/packfetch.com, packfetch-$version-win64.zip and packfetch-$version-win64-setup.exe"
