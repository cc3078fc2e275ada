#!/usr/bin/env bash
# Plot rendering benchmark: repaint times of a 1000×800 plot of 1e6 and 1e7-point line
# datasets (zoomed out, zoomed in to 1 % of x, as points), and end-to-end load + render to
# PNG side by side with gnuplot (png terminal) and gracebat on the same files. WITH_1E8=1
# also makes (once: 1.9 GB) and times the 1e8-point file, Torven alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
scripts/deps.sh gnuplot-nox grace
mkdir -p bench/out
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
for rows in 1000000 10000000; do
  file=bench/out/cols_$rows.dat
  [ -f "$file" ] || build/bench/gen_columns $rows "$file"
  ours=$(QT_QPA_PLATFORM=offscreen build/bench/bench_render "$file" bench/out/torven_$rows.png 3 2>/dev/null)
  gp=$(seconds gnuplot -e "set terminal png size 1000,800; set output 'bench/out/gnuplot_$rows.png'; plot '$file' with lines")
  gr=$(seconds gracebat -maxpath 20000000 -hdevice PNG -fixed 1000 800 -autoscale xy -printfile bench/out/grace_$rows.png "$file")
  t=$(echo "$ours" | sed -E 's/.*load\+render ([0-9.]+) s.*/\1/')
  echo "$ours"
  awk -v t=$t -v g=$gp -v r=$gr -v n=$rows 'BEGIN { printf "%d rows end to end: torven %.2f s | gnuplot %.2f s (%.1fx) | gracebat %.2f s (%.1fx)\n", n, t, g, g/t, r, r/t }'
done
if [ "${WITH_1E8:-0}" = 1 ]; then
  file=bench/out/cols_100000000.dat
  [ -f "$file" ] || build/bench/gen_columns 100000000 "$file"
  QT_QPA_PLATFORM=offscreen build/bench/bench_render "$file" bench/out/torven_100000000.png 3 2>/dev/null
fi
