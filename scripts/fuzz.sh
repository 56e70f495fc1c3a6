#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 60 by
# default) from its seed corpus. A crash or a failed check fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" clang libclang-rt-14-dev
seconds=${FUZZ_SECONDS:-60}
dir="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFINDTEXT_FUZZ=ON -DFINDTEXT_TESTS=OFF -DFINDTEXT_GUI=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$dir"
for target in "$dir"/tests/fuzz/fuzz_*; do
  name=$(basename "$target")
  seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  cp -r "$seeds/." "$work/"
  echo "fuzzing ${name#fuzz_} for ${seconds} s"
  status=0
  (cd "$work" && "$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 \
     -artifact_prefix="$work/" "$work" >"$work.log" 2>&1) || status=$?
  grep -E '^stat::number_of_executed_units' "$work.log" || true
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$work.log" >&2
    echo "fuzz target ${name#fuzz_} failed" >&2
    exit 1
  fi
  rm -rf "$work" "$work.log"
done
