#!/usr/bin/env bash
# Forth engine benchmark: torven-forth against Debian's gforth and gforth-fast on the shared
# programs, side by side. Medians of RUNS runs (default 7), whole process, with hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}
programs=${FORTH_PROGRAMS:-../shared/bench/forth}
scripts/build.sh >/dev/null
scripts/deps.sh gforth hyperfine
out=$(mktemp -d)
printf '%-10s %10s %10s %12s %14s %18s\n' program torven gforth gforth-fast "gforth/torven" "torven/gforth-fast"
for f in "$programs"/*.fs; do
  name=$(basename "$f" .fs)
  # Each engine must print the program's checksum; compare before timing.
  a=$(build/torven-forth "$f" | tr -s ' \n' ' ')
  b=$(gforth-fast "$f" -e bye | tr -s ' \n' ' ')
  [ "$a" = "$b" ] || echo "note: $name prints '$a' here and '$b' in gforth-fast"
  hyperfine -N -w 1 -r "$runs" --export-json "$out/$name.json" \
    "build/torven-forth $f" "gforth $f -e bye" "gforth-fast $f -e bye" >/dev/null 2>&1
  /usr/bin/python3 - "$out/$name.json" "$name" <<'PY'
import json, sys
r = [x["median"] for x in json.load(open(sys.argv[1]))["results"]]
print(f"{sys.argv[2]:<10} {r[0]:9.3f}s {r[1]:9.3f}s {r[2]:11.3f}s {r[1]/r[0]:13.2f}x {r[0]/r[2]:17.2f}x")
PY
done
rm -rf "$out"
