#!/bin/sh
# The checked builds CI runs besides the quick suite: every test built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the package's tests aside:
# the package holds the plain build), then the engine's session
# tests and the real program's tests (signal handling) with ThreadSanitizer.
# Each in its own build folder, the tests side by side as in the quick suite,
# each in a private network namespace of its own; any report fails the run.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${CTEST_PARALLEL_LEVEL:-$(($(nproc) * 2))}

PACKFETCH_BUILD_DIR=build-asan scripts/build.sh -DPACKFETCH_WERROR=ON -DPACKFETCH_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0 \
  scripts/in-private-network.sh ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --label-exclude package

PACKFETCH_BUILD_DIR=build-tsan PACKFETCH_BUILD_TARGET="session_tests headless_tests" \
  scripts/build.sh -DPACKFETCH_WERROR=ON -DPACKFETCH_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp \
  scripts/in-private-network.sh ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" \
  -R "^(EngineRun|ResumeTrust|SessionConfiguration|Program|AnswerToTheQuestion/CompletedDownload|BuiltIn/OtherTorrentKinds|SaveFolder/StorageFaults)\\."
