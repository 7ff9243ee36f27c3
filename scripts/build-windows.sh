#!/bin/sh
# Cross-builds the Windows program on Debian 12: installs the MinGW-w64
# toolchain and Wine, builds OpenSSL and libtorrent-rasterbar from Debian's own
# source packages as static libraries (once per version of each and of the
# compiler; they are kept outside the checkout, in ~/.cache/packfetch or
# $PACKFETCH_CACHE, and build-windows/root points to them), then the program.
# Extra arguments go to the program's CMake configure step, e.g.
# -DPACKFETCH_TORRENT=FILE; without it the program carries the demo torrent,
# whatever an earlier run built in (scripts/fresh-choices.sh). Writes
# dist/windows/packfetch.exe (the window) and packfetch.com (the same program
# for the console), which need no DLL beyond Windows' own,
# dist/packfetch-<version>-win64.zip holding both, and the installer
# dist/packfetch-<version>-win64-setup.exe.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
work=$top/build-windows
toolchain=$top/packaging/windows/mingw-w64.cmake

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

scripts/install-deps.sh --windows
. scripts/compiler-cache.sh
. scripts/fresh-choices.sh

# The cross-built libraries are kept outside the checkout, so that every
# clone on the machine (and CI's) shares them; another libtorrent, OpenSSL or
# compiler gets libraries of its own.
version_of() { apt-cache policy "$1" | sed -n 's/^ *Candidate: //p' | tr ':' '_'; }
cache=${PACKFETCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/packfetch}
root=$cache/windows-libtorrent-$(version_of libtorrent-rasterbar-dev)-openssl-$(version_of libssl-dev)-mingw-$(version_of g++-mingw-w64-x86-64-posix)
mkdir -p "$work"
ln -sfn "$root" "$work/root"
export PACKFETCH_WINDOWS_ROOT="$root"

# Boost is header-only for libtorrent: a link to the build machine's headers,
# alone in the cross root, so that none of the machine's other headers are seen.
mkdir -p "$root/include"
[ -e "$root/include/boost" ] || ln -s /usr/include/boost "$root/include/boost"

# Debian's source of a package, through a source entry for the archive the
# machine already installs from. Where a mirror lacks the newest source (the
# security archive's, at times), the newest one it has is taken.
fetch_source() {
  package=$1
  if ! apt-get source --print-uris "$package" > /dev/null 2>&1; then
    entry=/etc/apt/sources.list.d/packfetch-sources.sources
    if [ -e /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$entry" > /dev/null
    else
      sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | as_root tee "${entry%.sources}.list" > /dev/null
    fi
    as_root apt-get update -q >&2
  fi
  rm -rf "$work/src/$package"
  mkdir -p "$work/src/$package"
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V | uniq); do
    if (cd "$work/src/$package" && apt-get source -q "$package=$version" > /dev/null 2>&1); then
      echo "$package $version: Debian's source" >&2
      find "$work/src/$package" -mindepth 1 -maxdepth 1 -type d | head -n 1
      return
    fi
    rm -rf "$work/src/$package" && mkdir -p "$work/src/$package"
  done
  echo "build-windows: no source of $package could be fetched" >&2
  exit 1
}

# OpenSSL for https trackers and web seeds. It loads no configuration file,
# engine or module at run time: on Windows the folders it would look in can be
# made by any user.
if [ ! -e "$root/lib/libssl.a" ]; then
  started=$(date +%s)
  source_dir=$(fetch_source openssl)
  (cd "$source_dir" &&
    ./Configure mingw64 no-shared no-tests no-module no-engine no-legacy no-autoload-config \
      --cross-compile-prefix=x86_64-w64-mingw32- \
      --prefix="$root" --libdir=lib "--openssldir=C:/Program Files/Common Files/SSL" > /dev/null &&
    make -s -j"$(nproc)" build_libs > /dev/null &&
    make -s install_dev > /dev/null)
  echo "OpenSSL cross-built in $(($(date +%s) - started)) s"
fi

if [ ! -e "$root/lib/libtorrent-rasterbar.a" ]; then
  started=$(date +%s)
  source_dir=$(fetch_source libtorrent-rasterbar)
  # Its own warnings are its maintainers' matter: kept out of our build's log.
  # Boost 1.74's asio/awaitable.hpp uses std::exchange without <utility>,
  # which GCC 12 needs in C++20.
  cmake -S "$source_dir" -B "$work/libtorrent" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$root" \
    -DCMAKE_CXX_FLAGS="-w -include utility" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_STANDARD=20 \
    -DBoost_INCLUDE_DIR="$root/include" -DBoost_NO_BOOST_CMAKE=ON \
    -DOPENSSL_ROOT_DIR="$root" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GnuTLS=ON -DCMAKE_DISABLE_FIND_PACKAGE_LibGcrypt=ON
  cmake --build "$work/libtorrent"
  cmake --install "$work/libtorrent" > /dev/null
  echo "libtorrent-rasterbar cross-built in $(($(date +%s) - started)) s"
fi

cmake -S . -B "$work/program" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" $fresh_choices \
  -DCMAKE_BUILD_TYPE=Release -DPACKFETCH_WERROR=ON $compiler_cache "$@"
cmake --build "$work/program"

version=$(sed -n 's/^project(PackFetch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf dist/windows
mkdir -p dist/windows
for program in packfetch.exe packfetch.com; do
  x86_64-w64-mingw32-strip -o "dist/windows/$program" "$work/program/win32/$program"
done
# With the publisher's key (PACKFETCH_SIGN_PKCS12) the programs are signed
# before they are packed, and makensis signs the uninstaller and the installer;
# each signature names the product.
PACKFETCH_SIGN_DESCRIPTION=$(sed -n 's/^!define PRODUCT "\(.*\)"$/\1/p' "$work/program/product.nsh")
export PACKFETCH_SIGN_DESCRIPTION
scripts/sign-windows.sh dist/windows/packfetch.exe dist/windows/packfetch.com
zip_file=$top/dist/packfetch-$version-win64.zip
rm -f "$zip_file"
(cd dist/windows && zip -q -9 "$zip_file" packfetch.exe packfetch.com)
installer=$top/dist/packfetch-$version-win64-setup.exe
sign=
[ -z "${PACKFETCH_SIGN_PKCS12:-}" ] || sign=-DSIGN="$top/scripts/sign-windows.sh"
makensis -V2 -DPRODUCT_NSH="$work/program/product.nsh" -DPROGRAMS="$top/dist/windows" -DOUTFILE="$installer" \
  -DICON="$work/program/win32/packfetch.ico" $sign packaging/windows/installer.nsi
[ -n "$sign" ] || scripts/sign-windows.sh "$installer"
echo "built in dist/: windows/packfetch.exe, windows/packfetch.com, packfetch-$version-win64.zip and packfetch-$version-win64-setup.exe"
