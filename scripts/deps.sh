#!/usr/bin/env bash
# Installs the Debian packages Torven needs to build and test, when any is missing; with
# arguments, those packages instead (the benchmarks' peers).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libhdf5-dev libgsl-dev libfftw3-dev pkg-config
  xvfb xauth x11-utils xdotool imagemagick poppler-utils xclip libwmf-bin
  fonts-liberation fonts-urw-base35 desktop-file-utils
)

[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
