#!/usr/bin/env bash
# Expression benchmark: Math > Expression formulas over 1e7-point datasets (POINTS=100000000
# for 1e8), against a plain C++ loop (the memory-speed floor) and numpy on float32 arrays, in
# one run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
scripts/deps.sh python3-numpy
POINTS=${POINTS:-10000000}
build/bench/bench_expression "${RUNS:-5}" "$POINTS"
POINTS=$POINTS /usr/bin/python3 - <<'PY'
import os
import time
import numpy as np
n = int(os.environ["POINTS"])
i = np.arange(n, dtype=np.float64) * 0.01
formulas = {
    "Y=2*X^2-1": lambda x, y: 2 * x**2 - 1,
    "Y=X*X+Y": lambda x, y: x * x + y,
    "Y=X/3-Y*2": lambda x, y: x / 3 - y * 2,
    "Y=sin(X)*exp(-X/1000)": lambda x, y: np.sin(x) * np.exp(-x / 1000),
    "Y=sqrt(abs(X))+ln(1+X^2)": lambda x, y: np.sqrt(np.abs(x)) + np.log(1 + x**2),
}
print(f"{'formula':<26} {'numpy ns/pt':>12}   (float32 arrays, best of 5, in place)")
for name, f in formulas.items():
    x = i.astype(np.float32)
    y = np.sin(i).astype(np.float32)
    best = 1e9
    for _ in range(5):
        t = time.perf_counter()
        y[:] = f(x, y)
        best = min(best, time.perf_counter() - t)
    print(f"{name:<26} {best * 1e9 / n:12.2f}   {best:.3f} s")
PY
