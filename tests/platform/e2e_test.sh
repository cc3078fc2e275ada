#!/usr/bin/env bash
# The real program in a real X server (Xvfb): it starts with a data file, draws the plot,
# answers a key, shows a dialog, and closes.
set -u
bin=$1
examples=$2
for tool in Xvfb xdotool import convert; do
  command -v $tool >/dev/null || { echo "FAIL $tool is not installed"; exit 1; }
done
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$dir/display")"
export XDG_RUNTIME_DIR="$dir"
"$bin" "$examples/sine.dat" >"$dir/out" 2>&1 &
torven=$!
cleanup() { kill $torven $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

window=$(xdotool search --sync --onlyvisible --name '^TORVEN$' 2>/dev/null | head -n 1)
[ -n "$window" ] || { echo "FAIL no window"; exit 1; }
sleep 0.5
import -window root "$dir/shot.png"
# The sine is drawn in the first plot colour, pure blue, inside the frame.
blue=$(convert "$dir/shot.png" -crop 600x400+100+60 -fill black +opaque 'rgb(0,0,255)' \
       -fill white -opaque 'rgb(0,0,255)' -format '%[fx:int(mean*w*h)]' info:)
[ "${blue:-0}" -gt 200 ] || fail "the plot shows ${blue:-0} blue pixels"

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key F1
about=$(xdotool search --sync --onlyvisible --name '^About TORVEN$' 2>/dev/null | head -n 1)
[ -n "$about" ] || fail "F1 showed no About box"
[ -n "$about" ] && { xdotool windowfocus --sync "$about" 2>/dev/null; xdotool key Return; }
sleep 0.3
xdotool search --onlyvisible --name '^About TORVEN$' >/dev/null 2>&1 && fail "the About box stayed open"

kill -TERM $torven 2>/dev/null
wait $torven 2>/dev/null
[ $failures -eq 0 ] && echo "end to end: all checks passed"
exit $failures
