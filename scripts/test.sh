#!/usr/bin/env bash
# Builds everything and runs every test, plainly and under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# BELVANE_JOBS bounds the build and test parallelism (default: every core).
jobs=${BELVANE_JOBS:-$(nproc)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The readers' fuzz target first, for a bounded number of inputs, so that the
# test runner's summary stays the last thing printed.
echo "== readers fuzz target" >&2
tests/readlib/fuzz/run.sh "${BELVANE_FUZZ_RUNS:-20000}"
echo "== graphic and configuration fuzz target" >&2
tests/plotgen/fuzz/run.sh "${BELVANE_FUZZ_RUNS:-20000}"
# The whole entry and the job file, fuzzed in-process (tests/fuzz/).
echo "== fuzz targets of the run and the job file" >&2
tests/fuzz/run.sh "${BELVANE_FUZZ_RUNS_ENTRADA:-3000}"
# The tests that run threads, under ThreadSanitizer: a second run during a
# run (from a message and from another thread) and the platform's messages.
echo "== tsan build and tests" >&2
scripts/build.sh tsan blockadj_test platform_test
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build/tsan/bin/platform_test
build/tsan/bin/blockadj_test --gtest_filter='Progreso.*:Bombeo.*'
for variant in release asan; do
  echo "== $variant build" >&2
  scripts/build.sh "$variant"
  echo "== $variant tests" >&2
  ctest --test-dir "build/$variant" -j "$jobs" --output-on-failure --timeout 900
done
