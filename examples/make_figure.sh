#!/usr/bin/env bash
# Makes examples/figure.png, the publication-style figure the README shows, with one batch
# command: two datasets on two y axes, titles with symbols and subscripts, a sans font, the
# legend where it hides the least, 16 x 10 cm at 300 dpi.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/torven ] || scripts/build.sh >/dev/null
build/torven examples/discharge.dat examples/current.dat --cmd 220 --answer right \
  --cmd 214 --answer 'Cell discharge at 25 \deg C; t (s); U_{cell} (V); I (\mu A)' \
  --cmd 215 --answer best --cmd 219 --answer 'DejaVu Sans; 10; 1; auto' \
  --size 1890x1181 --dpi 300 --export examples/figure.png
