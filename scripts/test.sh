#!/usr/bin/env bash
# Builds and runs every test: the unit tests, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== unit tests"
(cd build && ctest --output-on-failure -j2)

echo "== unit tests under ASan+UBSan"
[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTORVEN_SANITIZE=ON -DTORVEN_BENCH=OFF "${launcher[@]}"
cmake --build build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j2)

echo "== fuzz targets"
[ -f build-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEN_FUZZ=ON "${launcher[@]}"
cmake --build build-fuzz
tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"
