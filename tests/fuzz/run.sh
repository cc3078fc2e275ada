#!/usr/bin/env bash
# Runs every fuzz target of a build for the given seconds each, from its seed corpus.
# Usage: tests/fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
for target in "$build"/tests/fuzz/fuzz_*; do
  name=$(basename "$target")
  name=${name#fuzz_}
  work=$(mktemp -d)
  cp -r "$here/corpus/$name/." "$work/"
  echo "-- $name for ${seconds}s"
  log="$work.log"
  set +e
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" >"$log" 2>&1
  status=$?
  set -e
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$log" || true
  [ "$status" -ne 0 ] && tail -n 60 "$log"
  rm -f "$log"
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "fuzz target $name failed (exit $status)"
    exit 1
  fi
done
