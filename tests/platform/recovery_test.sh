#!/usr/bin/env bash
# Recovery after a crash, in a real X server: unsaved work is kept as a recovery session,
# the process is killed (kill -9), and the next start offers the work back and restores it.
set -u
bin=$1
. "$(dirname "$0")/wait_until.sh"
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "FAIL $tool is not installed"; exit 1; }
done
dir=$(mktemp -d)
start_xvfb "$dir"
export XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" HOME="$dir"
export TORVEN_AUTOSAVE_SECONDS=1
printf '0 1\n1 4\n2 9\n3 16\n' >"$dir/u.dat"
torven=
cleanup() { [ -n "$torven" ] && kill -9 $torven 2>/dev/null; kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

(cd "$dir" && exec "$bin" u.dat >"$dir/out1" 2>&1) &
torven=$!
window=$(find_window 30 ' Torven$')
[ -n "$window" ] || { echo "FAIL no window"; exit 1; }
# Unsaved work: a formula (R asks for it).
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key R
input=$(find_window 20 '^Input$')
[ -n "$input" ] || fail "R showed no question"
xdotool windowfocus --sync "$input" 2>/dev/null
xdotool type --delay 20 'Y=2*Y'
xdotool key Return
# Named by the process's id, start and a random part.
kept_by() { ls "$dir"/state/Torven/recovery-"$1"-*.tvs 2>/dev/null | head -n 1; }
kept_now() { test -s "$(kept_by $torven)"; }
wait_until 20 kept_now || fail "no recovery session was kept"
kept=$(kept_by $torven)
kill -9 $torven
wait $torven 2>/dev/null
torven=
[ -s "$kept" ] || fail "the recovery session did not outlive the crash"

# The next start offers it; Return restores it.
(cd "$dir" && exec "$bin" >"$dir/out2" 2>&1) &
torven=$!
offer=$(find_window 30 '^Restore Work$')
[ -n "$offer" ] || fail "the next start offered nothing"
[ -n "$offer" ] && { xdotool windowfocus --sync "$offer" 2>/dev/null; xdotool key Return; }
window=$(find_window 30 ' Torven$')
restored() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "u.dat — Torven" ]; }
wait_until 20 restored || fail "the title is $(xdotool getwindowname "$window" 2>/dev/null)"
wait_until 20 test ! -e "$kept" || fail "the session restored was kept"
# Restored work is still unsaved: this window keeps it in its own recovery session.
wait_until 20 kept_now || fail "the restored work is not kept again"
[ $failures -eq 0 ] && echo "recovery: all checks passed"
exit $failures
