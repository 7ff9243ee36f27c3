#!/bin/sh
# Installs what is missing, builds with warnings as errors, builds the Debian
# package, and runs every test inside a private network namespace with only
# loopback up.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh -DPACKFETCH_WERROR=ON
scripts/package.sh
scripts/in-private-network.sh ctest --test-dir build --output-on-failure --timeout 900 "$@"
