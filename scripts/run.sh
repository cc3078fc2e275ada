#!/usr/bin/env bash
# Installs what is missing, builds Torven and starts it with the bundled examples (or the
# files given).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ $# -eq 0 ]; then
  set -- examples/sine.dat examples/workspace.tvw examples/hello.4th
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: Torven's window needs one (run it in a desktop session, or under Xvfb:"
  echo "  xvfb-run -a build/torven $*)."
  exit 1
fi
exec build/torven "$@"
