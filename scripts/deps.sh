#!/usr/bin/env bash
# Installs the Debian packages Torven needs to build and test, when any is missing; with
# arguments, those packages instead (the benchmarks' peers).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache clang clang-tidy libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libhdf5-dev libgsl-dev libfftw3-dev libsleef-dev pkg-config
  libcurl4-openssl-dev libssl-dev clickhouse-server clickhouse-client
  xvfb xauth x11-utils xdotool imagemagick poppler-utils xclip libwmf-bin python3-h5py
  fonts-liberation fonts-urw-base35 desktop-file-utils locales
)

# A locale whose decimal separator is a comma, for the tests that numbers do not follow it.
need_locale() { [ $# -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
make_locale() {
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Making the de_DE.UTF-8 locale"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
}
wants_locale=0
need_locale "$@" && wants_locale=1

[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ $wants_locale -eq 1 ] && make_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ $wants_locale -eq 1 ] && make_locale
exit 0
