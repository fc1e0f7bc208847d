#!/usr/bin/env bash
# store_examples.sh [build-dir]: after a deliberate change of the outputs,
# runs every shipped example with the programs of the build (build/ by
# default) as the tests run them, and stores what each wrote, masked, in
# examples/expected/ in place of what was there; then shows which stored
# files changed, for review (git diff examples/expected) and commit.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake --build "$dir" --target examples_tests
DOREK_STORE_OUTPUTS=1 ctest --test-dir "$dir" --output-on-failure -R '^Examples/Shipped'
git status --short examples/expected
