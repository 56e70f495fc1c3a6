#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build first, then the Debian
# package and its checks, then the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the concurrency tests and the window's tests under ThreadSanitizer, then each fuzz target for
# a bounded time. Any failing test, package check, sanitizer report or fuzzer finding fails the run.
# It ends by listing, stage by stage, the tests that were skipped and why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen

reports=$(mktemp -d "${TMPDIR:-/tmp}/findtext-test.XXXXXX")
stages=()
passed=0
finish() {
  local status=$?
  rm -rf "$reports"
  if [[ $status -ne 0 ]]; then
    echo
    [[ ${#stages[@]} -eq 0 ]] && echo "failed: installing the packages" ||
      echo "failed: ${stages[${#stages[@]} - 1]}"
    echo "stages: $passed passed, 1 failed"
  fi
}
trap finish EXIT
# Each stage's GoogleTest runs leave their XML reports in a folder of the stage's own, from which the
# skipped tests are listed at the end.
stage() {
  [[ ${#stages[@]} -eq 0 ]] || passed=$((passed + 1))
  stages+=("$*")
  export GTEST_OUTPUT="xml:$reports/${#stages[@]}/"
  printf '\n==== %s ====\n' "$*"
}

bash "$root/scripts/install-deps.sh" --tests

stage "build and test, reading files through io_uring"
BUILD_DIR="$root/build" bash "$root/scripts/build.sh" -DFINDTEXT_TESTS=ON
FINDTEXT_TEST_READING=io_uring ctest --test-dir "$root/build" --output-on-failure --timeout 600

# Where io_uring is refused, runs read with system calls all the same: the runs' tests again.
stage "the runs' tests, reading files with system calls"
FINDTEXT_TEST_READING=calls ctest --test-dir "$root/build" --output-on-failure --timeout 600 \
  -L threads

stage "Debian package"
bash "$root/scripts/check-package.sh"

stage "address and undefined-behaviour sanitizers"
BUILD_DIR="$root/build-asan" bash "$root/scripts/build.sh" -DFINDTEXT_SANITIZE=address,undefined \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFINDTEXT_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions="$root/tests/sanitizer/lsan.supp" \
  ctest --test-dir "$root/build-asan" --output-on-failure --timeout 900

stage "thread sanitizer: concurrency tests"
BUILD_DIR="$root/build-tsan" bash "$root/scripts/build.sh" -DFINDTEXT_SANITIZE=thread \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFINDTEXT_TESTS=ON
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions="$root/tests/sanitizer/tsan.supp"
# The tests whose runs share state between threads (ctest label "threads"): the run, its
# helpers, the folder walk and the window.
ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 900 -L threads

stage "fuzzing (each target for ${FUZZ_SECONDS:-60} s)"
bash "$root/scripts/fuzz.sh"
passed=$((passed + 1))

printf '\n==== skipped tests ====\n'
for i in "${!stages[@]}"; do
  if [[ ! -d "$reports/$((i + 1))" ]]; then
    echo "${stages[i]}: runs no GoogleTest tests"
    continue
  fi
  skipped=$(bash "$root/scripts/skipped-tests.sh" "$reports/$((i + 1))")
  if [[ -z "$skipped" ]]; then
    echo "${stages[i]}: none"
  else
    echo "${stages[i]}: $(echo "$skipped" | wc -l)"
    echo "$skipped" | sed 's/^/  /'
  fi
done
echo
echo "stages: $passed passed, 0 failed"
