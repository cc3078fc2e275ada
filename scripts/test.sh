#!/usr/bin/env bash
# Builds and runs every test: the naming check of changed files, the unit tests, the Forth
# tests again on an engine that runs every step plain, the unit tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short run of each fuzz target (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
passed=0
failed=0
count() {  # adds a ctest summary line's figures to the totals
  local line
  line=$(grep -E '^[0-9]+% tests passed' "$1" | tail -n 1)
  local total=${line##* out of }
  local bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== naming check (changed files)"
if scripts/check-names.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); fi

echo "== unit tests"
(cd build && ctest --output-on-failure -j2) | tee "$log"
count "$log"

echo "== the Forth tests on an engine that runs every step plain (fused and plain agree)"
(cd build && TORVEN_FORTH_PLAIN=1 ctest --output-on-failure -j2 -R 'Forth') | tee "$log"
count "$log"

echo "== unit tests under ASan+UBSan"
[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTORVEN_SANITIZE=ON -DTORVEN_BENCH=OFF "${launcher[@]}"
cmake --build build-asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j2) | tee "$log"
count "$log"

echo "== fuzz targets"
[ -f build-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEN_FUZZ=ON "${launcher[@]}"
cmake --build build-fuzz
fuzzers=$(ls build-fuzz/tests/fuzz/fuzz_* | wc -l)
tests/fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"
passed=$((passed + fuzzers))

echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
