#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test in the release
# build; then builds again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs there the unit tests (ctest label "unit") and a few whole runs of
# each program (label "sanitized", which dorek_sanitized_runs gives them
# beside the definition of their test binary), so that CI stays within its
# budget; then builds the test binaries of the fits' helper threads with
# ThreadSanitizer and runs the tests that use the threads (label
# "threads": the worker pool, the threaded fits, a whole run of each
# model that uses the threads and bootstraps with their trials ahead, in
# the checking modes of the work ahead and of the trials ahead,
# DOREK_CHECK_AHEAD=1 and DOREK_CHECK_TRIALS=1).
# Each phase prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "--- $name: $((SECONDS - start)) s" >&2
}

phase "packages" bash scripts/deps.sh
phase "release build" bash scripts/build.sh build
phase "release tests" ctest --test-dir build --output-on-failure -j "$jobs"
phase "sanitizer build" bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DDOREK_SANITIZE=ON \
  -DDOREK_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
phase "sanitizer unit tests" ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit
phase "sanitizer whole runs" ctest --test-dir build-asan --output-on-failure -j "$jobs" \
  -L sanitized --no-tests=error
phase "thread sanitizer build" bash -c 'cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDOREK_TSAN=ON -DDOREK_BENCH=OFF >/dev/null &&
  cmake --build build-tsan --target base_tests fitting_model_tests dorek7_runs_tests'
export TSAN_OPTIONS=halt_on_error=1
phase "thread sanitizer threaded tests" ctest --test-dir build-tsan --output-on-failure -j "$jobs" \
  -L threads --no-tests=error
