#!/usr/bin/env bash
# Forth dictionary growth: compile N colon definitions (each calling the one before, so every
# definition looks up a name) and tear down, for N = 40000, 80000, 160000. Time per run;
# lookups and teardown that do not grow with the dictionary keep it linear in N.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '%-8s %10s %14s\n' words seconds "us per word"
for n in 40000 80000 160000; do
  {
    echo ": W0 1 ;"
    for ((i = 1; i < n; i++)); do echo ": W$i W$((i - 1)) ;"; done
    echo "W1 ."
  } >"$dir/words.4th"
  start=$(date +%s.%N)
  build/torven-forth "$dir/words.4th" >/dev/null
  end=$(date +%s.%N)
  awk -v n="$n" -v s="$start" -v e="$end" 'BEGIN { printf "%-8d %10.3f %14.2f\n", n, e - s, (e - s) * 1e6 / n }'
done
