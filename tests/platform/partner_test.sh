#!/usr/bin/env bash
# The real torven (offscreen) driven by the partner client and by the Python example, each
# its own process; the socket is private and goes when torven ends.
set -u
bin=$1
partner=$2
examples=$3
. "$(dirname "$0")/wait_until.sh"
dir=$(mktemp -d)
sock="$dir/t.sock"
QT_QPA_PLATFORM=offscreen "$bin" --exchange-socket "$sock" >"$dir/out" 2>&1 &
torven=$!
trap 'kill $torven 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
listening() { [ -S "$sock" ]; }
wait_until 30 listening
[ -S "$sock" ] || { echo "FAIL no socket: $(cat "$dir/out")"; exit 1; }
[ "$(stat -c %a "$sock")" = 600 ] || fail "socket mode $(stat -c %a "$sock")"

printf '0 1\n1 3\n2 5\n' >"$dir/in.dat"
got=$("$partner" --socket "$sock" send "$dir/in.dat" expr 'Y=Y*10' get 2>&1) || fail "partner: $got"
[ "$(echo "$got" | tr -d '\r' | tail -1)" = " 2.000000e+000  5.000000e+001 " ] || fail "get: $got"
"$partner" --socket "$sock" aspect 0.5 extrema 0 0 1 1 grid 2 2 color 0 128 0 redraw ||
  fail "parameter commands"
"$partner" --socket "$sock" frobnicate 2>/dev/null && fail "an unknown command succeeded"
"$partner" --pid 1 redraw 2>/dev/null && fail "a missing torven was reached"
# Arguments that are not what they must be are named, and nothing is sent.
"$partner" --pid abc redraw 2>"$dir/err"; [ $? = 2 ] && grep -q -- "--pid takes a process id, not 'abc'" "$dir/err" ||
  fail "--pid abc: $(cat "$dir/err")"
for bad in "grid 0 5" "grid 2 40000" "color 300 0 0" "color 1.5 0 0"; do
  # shellcheck disable=SC2086
  "$partner" --socket "$sock" $bad 2>"$dir/err" && fail "$bad was sent"
  grep -q "whole numbers from" "$dir/err" || fail "$bad: $(cat "$dir/err")"
done
# torven-mkworkspace refuses a device and counts beyond the file's 16 bits.
mk=$(dirname "$partner")/torven-mkworkspace
"$mk" /dev/zero "$dir/z.tvw" 2>"$dir/err" && fail "mkworkspace read /dev/zero"
grep -q "not a text file" "$dir/err" || fail "mkworkspace /dev/zero: $(cat "$dir/err")"
printf 'dataset real 1 40000 BIG\n' >"$dir/big.txt"
"$mk" "$dir/big.txt" "$dir/big.tvw" 2>"$dir/err" && fail "mkworkspace wrote a count of 40000"
grep -q "16 bits" "$dir/err" || fail "mkworkspace 40000: $(cat "$dir/err")"

if command -v python3 >/dev/null; then
  out=$(python3 "$examples/partner.py" "$sock" 2>&1) || fail "python partner: $out"
  [ "$out" = "50 points; last: (4.900000095367432, 24.010000228881836)" ] || fail "python: $out"
fi

"$bin" --help | grep -q "8-byte record" || fail "--help does not document the protocol"
kill -TERM $torven
wait $torven 2>/dev/null
[ -e "$sock" ] && fail "the socket stayed after torven ended"

# SIGTERM while a script runs without end: the script stops, no box waits, torven ends.
printf '4321 . : F BEGIN AGAIN ; F\n' >"$dir/loop.4th"
QT_QPA_PLATFORM=offscreen "$bin" --exchange-socket "$dir/l.sock" "$dir/loop.4th" >"$dir/lout" 2>&1 &
looping=$!
started() { grep -q 4321 "$dir/lout"; }
wait_until 30 started || fail "the looping script never started: $(cat "$dir/lout")"
kill -TERM $looping
ended() { ! kill -0 $looping 2>/dev/null; }
if ! wait_until 20 ended; then
  fail "torven kept running after SIGTERM during a script"
  kill -KILL $looping
fi
wait $looping 2>/dev/null
grep -q "Forth VM error" "$dir/lout" && fail "a stopped script was reported as an error: $(cat "$dir/lout")"
[ -e "$dir/l.sock" ] && fail "the socket stayed after SIGTERM during a script"
[ $failures -eq 0 ] && echo "partner: all checks passed"
exit $failures
