#!/usr/bin/env bash
# Plot rendering benchmark: repaint times of a 1000×800 plot of 1e6 and 1e7-point line
# datasets (zoomed out, zoomed in to 1 % of x, as points), and end-to-end load + render to
# PNG as whole processes (torven --export, the median of RUNS runs, default 3) side by side
# with gnuplot (png terminal) and gracebat on the same files. WITH_1E8=1 also makes (once:
# 1.9 GB) and times the 1e8-point file, Torven alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
scripts/deps.sh gnuplot-nox grace
mkdir -p bench/out
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
# The median of RUNS (default 3) whole-process runs, the programs taking turns.
runs=${RUNS:-3}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for rows in 1000000 10000000; do
  file=bench/out/cols_$rows.dat
  [ -f "$file" ] || build/bench/gen_columns $rows "$file"
  ours=$(QT_QPA_PLATFORM=offscreen build/bench/bench_render "$file" bench/out/torven_$rows.png 3 2>/dev/null)
  : > "$out/tp"; : > "$out/gp"; : > "$out/gr"
  for ((r = 0; r < runs; r++)); do
    seconds build/torven --export bench/out/torven_whole_$rows.png --size 1000x800 "$file" >> "$out/tp"
    seconds gnuplot -e "set terminal png size 1000,800; set output 'bench/out/gnuplot_$rows.png'; plot '$file' with lines" >> "$out/gp"
    seconds gracebat -maxpath 20000000 -hdevice PNG -fixed 1000 800 -autoscale xy -printfile bench/out/grace_$rows.png "$file" >> "$out/gr"
  done
  tp=$(median < "$out/tp"); gp=$(median < "$out/gp"); gr=$(median < "$out/gr")
  t=$(echo "$ours" | sed -E 's/.*load\+render ([0-9.]+) s.*/\1/')
  echo "$ours"
  awk -v t=$t -v p=$tp -v g=$gp -v r=$gr -v n=$rows -v k=$runs 'BEGIN { printf "%d rows end to end, whole process, median of %d: torven %.2f s | gnuplot %.2f s (%.1fx) | gracebat %.2f s (%.1fx)   (torven in process: %.2f s)\n", n, k, p, g, g/p, r, r/p, t }'
done
if [ "${WITH_1E8:-0}" = 1 ]; then
  file=bench/out/cols_100000000.dat
  [ -f "$file" ] || build/bench/gen_columns 100000000 "$file"
  QT_QPA_PLATFORM=offscreen build/bench/bench_render "$file" bench/out/torven_100000000.png 3 2>/dev/null
fi
