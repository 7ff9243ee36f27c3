#!/bin/sh
# Configures and builds, tests and tools included, into build/ (or
# $PACKFETCH_BUILD_DIR). Extra arguments go to CMake's configure step; what
# they do not choose takes the project's default (the demo torrent, the
# RelWithDebInfo build), whatever an earlier run chose (scripts/fresh-choices.sh).
set -eu
cd "$(dirname "$0")/.."
. scripts/compiler-cache.sh
. scripts/fresh-choices.sh
build_dir=${PACKFETCH_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja $fresh_choices -DBUILD_TESTING=ON $compiler_cache "$@"
cmake --build "$build_dir" ${PACKFETCH_BUILD_TARGET:+--target $PACKFETCH_BUILD_TARGET}
