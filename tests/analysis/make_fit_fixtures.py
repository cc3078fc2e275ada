#!/usr/bin/python3
# Makes the fit fixtures: noisy data sets from a fixed seed, and the parameters and standard
# errors scipy finds for them. Run once (Debian's python3-scipy):
#   /usr/bin/python3 tests/analysis/make_fit_fixtures.py tests/data/fits
import os
import sys

import numpy as np
from scipy.optimize import curve_fit

out = sys.argv[1]
rng = np.random.default_rng(20261216)


def write(name, x, y):
    # The values as the data files hold them: floats, as Torven reads them.
    x = x.astype(np.float32).astype(float)
    y = y.astype(np.float32).astype(float)
    with open(os.path.join(out, name + ".dat"), "w") as f:
        for a, b in zip(x, y):
            f.write("%.9g %.9g\n" % (a, b))
    return x, y


lines = []


def record(name, model, params, errors, chi2):
    lines.append("%s %s %s %s %.10g" % (name, model, ",".join("%.10g" % p for p in params),
                                        ",".join("%.10g" % e for e in errors), chi2))


def polyfit(name, model, x, y, degree):
    # Linear least squares exactly (curve_fit iterates and stops short on badly scaled data).
    p, cov = np.polyfit(x, y, degree, cov="unscaled")
    chi2 = float(np.sum((y - np.polyval(p, x)) ** 2))
    errors = np.sqrt(np.diag(cov) * chi2 / (x.size - degree - 1))
    record(name, model, p[::-1], errors[::-1], chi2)


def fit(name, model, f, x, y, p0):
    p, cov = curve_fit(f, x, y, p0=p0, maxfev=20000)
    record(name, model, p, np.sqrt(np.diag(cov)), float(np.sum((y - f(x, *p)) ** 2)))


x = np.linspace(0, 10, 50)
x, y = write("linear", x, 2.5 + 0.75 * x + rng.normal(0, 0.3, x.size))
polyfit("linear", "linear", x, y, 1)

x = np.linspace(-2, 3, 60)
x, y = write("cubic", x, 1 - 2 * x + 0.5 * x**2 + 0.25 * x**3 + rng.normal(0, 0.2, x.size))
polyfit("cubic", "polynomial3", x, y, 3)

# Badly scaled: x near 10^4 with a small curvature.
x = np.linspace(10000, 10100, 40)
x, y = write("scaled", x, 3e-4 * (x - 10050) ** 2 + 2 * x / 1e3 + rng.normal(0, 0.05, x.size))
polyfit("scaled", "polynomial2", x, y, 2)

x = np.linspace(0, 4, 40)
x, y = write("decay", x, 5 * np.exp(-0.8 * x) + rng.normal(0, 0.05, x.size))
fit("decay", "exponential", lambda x, a, b: a * np.exp(b * x), x, y, [1, -1])

x = np.linspace(1, 20, 40)
x, y = write("power", x, 3 * x**1.5 + rng.normal(0, 1.0, x.size))
fit("power", "power", lambda x, a, b: a * x**b, x, y, [1, 1])

# A peak whose start values are far off (width and centre).
x = np.linspace(-5, 15, 80)
x, y = write("peak", x, 4 * np.exp(-((x - 6.5) ** 2) / (2 * 1.2**2)) + rng.normal(0, 0.08, x.size))
fit("peak", "gaussian", lambda x, a, b, c: a * np.exp(-((x - b) ** 2) / (2 * c**2)), x, y, [1, 3, 5])

# A model of the user's, fitted from start values written into the fixture after an "@".
x = np.linspace(0, 6, 60)
x, y = write("damped", x, 2 * np.exp(-0.5 * x) * np.cos(3 * x) + 0.3 + rng.normal(0, 0.03, x.size))
fit("damped", "formula:Y=A*exp(-B*X)*cos(C*X)+D@1.5,0.3,2.8,0",
    lambda x, a, b, c, d: a * np.exp(-b * x) * np.cos(c * x) + d, x, y, [1.5, 0.3, 2.8, 0])

with open(os.path.join(out, "expected.txt"), "w") as f:
    f.write("# name model parameters standard-errors chi2 (numpy polyfit, scipy curve_fit; made by "
            "tests/analysis/make_fit_fixtures.py)\n")
    f.write("\n".join(lines) + "\n")
