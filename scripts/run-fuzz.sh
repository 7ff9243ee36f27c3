#!/bin/sh
# Fuzzes the readers of the stored files (and the addition of a resume file's
# torrent to a session) with libFuzzer for a bounded time
# (default 60 s), starting from the small corpus kept in tests/fuzz/corpus.
# New inputs go to a temporary folder; a crash leaves its input in build-fuzz/.
#
#   run-fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
CC=clang CXX=clang++ PACKFETCH_BUILD_DIR=build-fuzz PACKFETCH_BUILD_TARGET=stored_state_fuzzer \
  scripts/build.sh -DPACKFETCH_WERROR=ON -DPACKFETCH_SANITIZE=fuzzer-no-link,address,undefined
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
# The fuzz target adds torrents to a session: no network but loopback.
scripts/in-private-network.sh build-fuzz/tests/fuzz/stored_state_fuzzer -max_total_time="${1:-60}" -max_len=65536 -timeout=20 \
  -artifact_prefix=build-fuzz/ "$found" tests/fuzz/corpus
