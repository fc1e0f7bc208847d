#!/usr/bin/env bash
# Installs what is needed, builds, and fits the shipped example input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build
rm -rf run && mkdir run  # a fresh folder: no overwrite question
cp examples/albacore-logistic.d7inp run/
cd run && ../build/apps/dorek7 albacore-logistic.d7inp
