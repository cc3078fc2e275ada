#!/usr/bin/env bash
# Text import benchmark: Torven's ImportDataFile against numpy.loadtxt and pandas.read_csv on
# the same 1e6 and 1e7-row files, side by side in one run. Medians of RUNS runs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
scripts/build.sh >/dev/null
scripts/deps.sh python3-numpy python3-pandas
mkdir -p bench/out
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for rows in 1000000 10000000; do
  file=bench/out/cols_$rows.dat
  [ -f "$file" ] || build/bench/gen_columns $rows "$file"
  size=$(stat -c %s "$file")
  ours=(); mem=()
  for _ in $(seq $runs); do
    out=$(build/bench/bench_import "$file")
    ours+=("$(echo "$out" | awk '{print $4}')")
    mem+=("$(echo "$out" | awk '{print $8}')")
    dataset=$(echo "$out" | awk '{print $10}')
  done
  py() {
    for _ in $(seq $runs); do
      /usr/bin/python3 -c "
import time, sys, numpy as np
import pandas as pd
f = sys.argv[1]
t = time.perf_counter()
$1
print(time.perf_counter() - t)" "$file"
    done | median
  }
  t_ours=$(printf '%s\n' "${ours[@]}" | median)
  m_ours=$(printf '%s\n' "${mem[@]}" | median)
  t_np=$(py "a = np.loadtxt(f, dtype=np.float32)")
  t_pd=$(py "a = pd.read_csv(f, sep=' ', header=None, engine='c', dtype=np.float32)")
  awk -v r=$rows -v s=$size -v o=$t_ours -v n=$t_np -v p=$t_pd -v m=$m_ours -v d=$dataset 'BEGIN {
    printf "%d rows (%.0f MB): torven %.3f s (%.0f MB/s, peak %.0f MB = %.2f x dataset %.0f MB) | numpy.loadtxt %.2f s (%.1fx) | pandas.read_csv %.2f s (%.1fx)\n",
      r, s/1e6, o, s/1e6/o, m, m/d, d, n, n/o, p, p/o }'
done

# The same 1e7 rows written as a CSV with a names row, and with semicolons and decimal
# commas (as a German spreadsheet saves them): each against the plain file, same run.
plain=bench/out/cols_10000000.dat
csv=bench/out/cols_10000000_names.csv
semi=bench/out/cols_10000000_semicolon.csv
[ -f "$csv" ] || { echo "x,y"; tr ' ' ',' <"$plain"; } >"$csv"
[ -f "$semi" ] || { echo "x;y"; tr ' .' ';,' <"$plain"; } >"$semi"
timed() { for _ in $(seq $runs); do build/bench/bench_import "$1" | awk '{print $4}'; done | median; }
t_plain=$(timed "$plain")
for variant in "$csv" "$semi"; do
  t=$(timed "$variant")
  awk -v f="$(basename "$variant")" -v t=$t -v p=$t_plain 'BEGIN {
    printf "%s: %.3f s, %.2fx the plain file (%.3f s)\n", f, t, t/p, p }'
done

# 1e8 rows (1.9 GB), Torven alone (the peers would take minutes): speed and peak memory.
big=bench/out/cols_100000000.dat
[ -f "$big" ] || build/bench/gen_columns 100000000 "$big"
build/bench/bench_import "$big" | awk '{ printf "1e8 rows: %.2f s, %.0f MB/s, peak %.0f MB = %.2f x dataset %.0f MB\n", $4, $6, $8, $8/$10, $10 }'
