#!/usr/bin/env bash
# Peak memory of the whole program on a large file: load, a formula, and the plot to PNG;
# load and save as a data file; load, a formula and its undo, saved. Peak resident set
# (GNU time) against the dataset's 8 bytes a point.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
scripts/deps.sh time
rows=${ROWS:-100000000}
file=bench/out/cols_$rows.dat
[ -f "$file" ] || build/bench/gen_columns "$rows" "$file"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
peak() {
  local kb
  /usr/bin/time -f "%M" -o "$out/time" "$@" >/dev/null 2>&1 || true
  kb=$(tail -1 "$out/time")
  awk -v kb="$kb" -v n="$rows" 'BEGIN { mb = kb * 1024 / 1e6; d = n * 8 / 1e6;
    printf "%8.0f MB = %.2f x the %.0f MB dataset (target %.0f MB)\n", mb, mb / d, d, 1.3 * d + 50 }'
}
printf '%-36s' "load, Y=2*X^2-1, plot to PNG:"; peak build/torven --export "$out/f.png" "$file" --expr 'Y=2*X^2-1'
printf '%-36s' "load, save as a data file:"; peak build/torven --export "$out/f.dat" "$file"
printf '%-36s' "load, formula, undo, save:"; peak build/torven --export "$out/g.dat" "$file" --expr 'Y=2*X^2-1' --cmd 209
