#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: once in the release
# build, once more built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$jobs"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DDOREK_SANITIZE=ON -DDOREK_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
