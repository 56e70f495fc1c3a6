#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build first, then the Debian
# package and its checks, then the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the concurrency tests and the window's tests under ThreadSanitizer, then each fuzz target for
# a bounded time. Any failing test, package check, sanitizer report or fuzzer finding fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

stage() { printf '\n==== %s ====\n' "$*"; }

stage "build and test"
BUILD_DIR="$root/build" bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --timeout 600

stage "Debian package"
bash "$root/scripts/check-package.sh"

stage "address and undefined-behaviour sanitizers"
BUILD_DIR="$root/build-asan" bash "$root/scripts/build.sh" -DFINDTEXT_SANITIZE=address,undefined \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$root/tests/sanitizer/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure --timeout 900

stage "thread sanitizer: concurrency tests"
BUILD_DIR="$root/build-tsan" bash "$root/scripts/build.sh" -DFINDTEXT_SANITIZE=thread \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$root/tests/sanitizer/tsan.supp"
# The tests whose runs share state between threads (ctest label "threads"): the run, its
# helpers, the folder walk and the window.
ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 900 -L threads

stage "fuzzing (each target for ${FUZZ_SECONDS:-60} s)"
bash "$root/scripts/fuzz.sh"

echo
echo "stages: 5 passed, 0 failed"
