#!/usr/bin/env bash
# Installs what is needed, builds the seven programs only (not the tests and
# benchmarks: `bash scripts/test.sh` builds those), installs them into
# build/local/bin, and fits the shipped example input in a fresh folder run/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target programs
cmake --install build --prefix build/local >/dev/null
rm -rf run && mkdir run  # a fresh folder: no overwrite question
cp examples/albacore-logistic.d7inp run/
cd run && ../build/local/bin/dorek7 albacore-logistic.d7inp
echo
echo "The programs are in build/local/bin; the fit's reports are in run/."
