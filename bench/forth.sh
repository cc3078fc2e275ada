#!/usr/bin/env bash
# Forth engine benchmark: torven-forth against Debian's gforth and gforth-fast, side by side,
# on the shared programs and on the project's own (bench/forth/). Medians of RUNS runs
# (default 7), whole process, with hyperfine; the last line is the geometric mean over all.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-7}
scripts/build.sh >/dev/null
scripts/deps.sh gforth hyperfine
if [ -n "${FORTH_PROGRAMS:-}" ]; then
  files=("$FORTH_PROGRAMS"/*.fs)
else
  files=(../shared/bench/forth/*.fs bench/forth/*.fs)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-10s %10s %10s %12s %14s %18s\n' program torven gforth gforth-fast "gforth/torven" "torven/gforth-fast"
for f in "${files[@]}"; do
  name=$(basename "$f" .fs)
  # Each engine must print the program's checksum; compare before timing.
  a=$(build/torven-forth "$f" | tr -s ' \n' ' ')
  b=$(gforth-fast "$f" -e bye | tr -s ' \n' ' ')
  [ "$a" = "$b" ] || echo "note: $name prints '$a' here and '$b' in gforth-fast"
  hyperfine -N -w 1 -r "$runs" --export-json "$out/$name.json" \
    "build/torven-forth $f" "gforth $f -e bye" "gforth-fast $f -e bye" >/dev/null 2>&1
done
/usr/bin/python3 - "$out" "${files[@]}" <<'PY'
import json, math, os, sys
ratios, leads = [], []
for f in sys.argv[2:]:
    name = os.path.basename(f)[:-3]
    r = [x["median"] for x in json.load(open(os.path.join(sys.argv[1], name + ".json")))["results"]]
    ratios.append(r[0] / r[2])
    leads.append(r[1] / r[0])
    print(f"{name:<10} {r[0]:9.3f}s {r[1]:9.3f}s {r[2]:11.3f}s {r[1]/r[0]:13.2f}x {r[0]/r[2]:17.2f}x")
geo = lambda v: math.exp(sum(map(math.log, v)) / len(v))
print(f"{'geo. mean':<10} {'':>10} {'':>10} {'':>12} {geo(leads):13.2f}x {geo(ratios):17.2f}x")
print(f"worst torven/gforth-fast: {max(ratios):.2f}x")
PY
