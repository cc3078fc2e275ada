#!/usr/bin/env bash
# Installs what is missing and builds Torven into build/ (Release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja "${launcher[@]}"
cmake --build build
