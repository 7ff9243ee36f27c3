#!/bin/sh
# Builds the Debian package dist/packfetch_<version>_<arch>.deb: the program
# compiled with Debian's hardening flags, in build-package/ (or
# $PACKFETCH_PACKAGE_BUILD_DIR). Extra arguments go to CMake's configure
# step, e.g. -DPACKFETCH_TORRENT=FILE, or -DBUILD_TESTING=ON to build the
# tests from the same objects; without them the package holds the demo
# torrent, whatever an earlier run built in (scripts/fresh-choices.sh).
# Prints the package's path.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build
. scripts/compiler-cache.sh
. scripts/fresh-choices.sh
build_dir=${PACKFETCH_PACKAGE_BUILD_DIR:-build-package}

# The flags a Debian package is built with, every hardening option on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Given on the command line, as the build's other choices are, whatever the
# environment holds.
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
linker_flags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build_dir" -G Ninja $fresh_choices -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DPACKFETCH_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
  $compiler_cache "$@" >&2
cmake --build "$build_dir" >&2
rm -rf "$build_dir/cpack"
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/cpack" >&2
mkdir -p dist
for package in "$build_dir"/cpack/*.deb; do
  mv "$package" dist/
  echo "dist/$(basename "$package")"
done
