#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing the suite needs.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
      libbenchmark-dev gfortran r-base-core ghostscript libwmf-bin libuemf-dev
      qt6-base-dev libxcb1-dev libcairo2-dev xvfb xauth poppler-utils python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
