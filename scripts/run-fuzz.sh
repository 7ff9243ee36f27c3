#!/bin/sh
# Fuzzes with libFuzzer, each for a bounded time (default 60 s), starting from
# the small corpus kept in tests/fuzz/corpus: the readers of the stored files,
# then a resume file's way into a session as the start adds it. New inputs go
# to a temporary folder; a crash leaves its input in build-fuzz/.
#
#   run-fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
targets="stored_state_fuzzer resume_addition_fuzzer"
CC=clang CXX=clang++ PACKFETCH_BUILD_DIR=build-fuzz PACKFETCH_BUILD_TARGET="$targets" \
  scripts/build.sh -DPACKFETCH_WERROR=ON -DPACKFETCH_SANITIZE=fuzzer-no-link,address,undefined
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
# The second target starts sessions: no network but loopback.
for target in $targets; do
  mkdir "$found/$target"
  scripts/in-private-network.sh "build-fuzz/tests/fuzz/$target" -max_total_time="${1:-60}" -max_len=65536 \
    -timeout=20 -artifact_prefix=build-fuzz/ "$found/$target" tests/fuzz/corpus
done
