#!/bin/sh
# Configures and builds, tests and tools included, into build/ (or
# $PACKFETCH_BUILD_DIR). Extra arguments go to CMake's configure step.
set -eu
cd "$(dirname "$0")/.."
. scripts/compiler-cache.sh
build_dir=${PACKFETCH_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=ON $compiler_cache "$@"
cmake --build "$build_dir" ${PACKFETCH_BUILD_TARGET:+--target $PACKFETCH_BUILD_TARGET}
