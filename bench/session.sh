#!/usr/bin/env bash
# Sessions: a 1e7-point session saved and opened (HDF5 through the library, the write atomic
# and the read bit-checked), and h5py reading the same points as the peer. Best of RUNS
# (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
mkdir -p bench/out
runs=${RUNS:-3}
points=${POINTS:-10000000}
file=bench/out/session.tvs
build/bench/bench_session "$points" "$file" "$runs"
/usr/bin/python3 - "$file" "$runs" <<'PY'
import sys, time, h5py
best = 1e30
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    with h5py.File(sys.argv[1], "r") as f:
        points = f["datasets/signal/points"][...]
    best = min(best, time.perf_counter() - t)
print(f"h5py reads the {points.shape[0]} points: {best:.3f} s (best of {sys.argv[2]})")
PY
echo "file: $(stat -c %s "$file") bytes"
