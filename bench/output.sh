#!/usr/bin/env bash
# Output and exchange: batch export of a 1e6-point line plot as a metafile and as PNG (load
# included), and a partner's round trip of 65535 rows (send, then get) through a running
# torven. Medians of RUNS (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
mkdir -p bench/out
runs=${RUNS:-5}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
file=bench/out/cols_1000000.dat
[ -f "$file" ] || build/bench/gen_columns 1000000 "$file"
for ext in wmf png; do
  t=$(for _ in $(seq "$runs"); do seconds build/torven --export bench/out/out.$ext --size 1000x800 "$file"; done | median)
  echo "1e6 points to .$ext (load + layout + encode + write): $t s, $(stat -c %s bench/out/out.$ext) bytes"
done

build/bench/gen_columns 65535 bench/out/cols_65535.dat
sock=$(mktemp -u /tmp/torven-bench-XXXXXX.sock)
QT_QPA_PLATFORM=offscreen build/torven --exchange-socket "$sock" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.05; done
t=$(for _ in $(seq "$runs"); do
  seconds build/torven-partner --socket "$sock" send bench/out/cols_65535.dat get
done | median)
echo "partner round trip of 65535 rows (read file, send, plot, get, print): $t s"
