#!/bin/sh
# Builds the Debian package dist/packfetch_<version>_<arch>.deb: the program
# alone (no tests, no tools), compiled with Debian's hardening flags, in
# build-package/ (or $PACKFETCH_PACKAGE_BUILD_DIR). Extra arguments go to
# CMake's configure step, e.g. -DPACKFETCH_TORRENT=FILE. Prints the package's path.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build
build_dir=${PACKFETCH_PACKAGE_BUILD_DIR:-build-package}

# The flags a Debian package is built with, every hardening option on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DPACKFETCH_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX=/usr "$@" >&2
cmake --build "$build_dir" >&2
rm -rf "$build_dir/cpack"
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/cpack" >&2
mkdir -p dist
for package in "$build_dir"/cpack/*.deb; do
  mv "$package" dist/
  echo "dist/$(basename "$package")"
done
