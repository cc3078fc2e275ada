#!/usr/bin/env bash
# torven-forth as a user runs it: output, messages and exit statuses.
set -u
bin=$1
. "$(dirname "$0")/../platform/wait_until.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/torvenXXXXXX")  # no period: names without one get ".4th"
trap 'rm -rf "$dir"' EXIT
failures=0
check() {  # name, expected status, expected stdout, expected stderr, command...
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat "$dir/out")" != "$out" ] || [ "$(cat "$dir/err")" != "$err" ]; then
    echo "FAIL $name: status $got, stdout '$(cat "$dir/out")', stderr '$(cat "$dir/err")'"
    failures=$((failures + 1))
  fi
}

printf ': TWICE 2 * ;\n21' >"$dir/lib with blanks.4th"
printf 'TWICE . CR' >"$dir/main.4th"
check "text" 0 "3 " "" "$bin" -e '1 2 + .'
check "files share words, in order" 0 "42 " "" "$bin" "$dir/lib with blanks.4th" "$dir/main.4th"
check "extension added" 0 "42 " "" "$bin" "$dir/lib with blanks.4th" "$dir/main"
check "compile error" 1 $'\nFOO' "Forth Compiler error 11: unknown word FOO (line 1)" "$bin" -e 'FOO'
check "missing file" 1 $'\n'"$dir/none.4th" "Forth Compiler error 8: cannot open file $dir/none.4th" "$bin" "$dir/none.4th"
check "vm error" 1 "" "Forth VM error 4: division by zero (line 1)" "$bin" -e '1 0 /'
check "immediate run error" 1 $'\nVM error: 4' "Forth VM error 4: division by zero (line 1)" "$bin" -e '1 0 / : X ;'
printf ': SQ ( n -- n*n )\n  DUP * ;\n\n5 SQ .\n' >"$dir/lines"
check "standard input" 0 "5 " "" sh -c "echo '2 3 + .' | '$bin'"
# Endless input is read in bounded lines.
check "endless standard input" 1 "" \
  "Forth Compiler error 14: a line longer than 65536 bytes (input line 1)" sh -c "'$bin' </dev/zero"
if [ "$(echo '2 3 + .' | "$bin" | tail -c 1 | od -An -tx1 | tr -d ' ')" != 0a ]; then
  echo "FAIL standard input: the output does not end its line"
  failures=$((failures + 1))
fi
check "a definition over lines, then a failure named by its line" 1 "25 3 " \
  "Forth VM error 4: division by zero in HALF (input line 3)" \
  sh -c "printf ': SQ\nDUP * ; : HALF\n0 / ;\n5 SQ . 1 HALF\n3 .\n' | '$bin' -"
check "input ends inside a definition" 1 "" \
  "Forth Compiler error 1: unfinished definition OPEN (input line 1)" sh -c "echo ': OPEN 1' | '$bin'"
# On a terminal: a prompt, and Up recalls the line before (script(1) gives it a terminal).
# Each key line is typed once the prompt before it shows.
mkfifo "$dir/keys"
timeout 20 script -qc "'$bin'" /dev/null <"$dir/keys" >"$dir/tty" 2>&1 &
exec 7>"$dir/keys"
prompts() { [ "$(grep -o 'forth> ' "$dir/tty" | wc -l)" -ge "$1" ]; }
n=1
for keys in ': SQ DUP * ;\r' '7 SQ .\r' '\033[A\r' '\004'; do
  wait_until 10 prompts $n || break
  printf "$keys" >&7
  n=$((n + 1))
done
exec 7>&-
wait
if [ "$(grep -c '^49 ' <(tr '\r' '\n' <"$dir/tty"))" != 2 ] || ! grep -q 'forth> ' "$dir/tty"; then
  echo "FAIL terminal: $(tr '\r' '\n' <"$dir/tty" | tail -5)"
  failures=$((failures + 1))
fi
"$bin" -e >"$dir/out" 2>"$dir/err"
if [ $? != 2 ] || [ "$(head -n 1 "$dir/err")" != "usage: torven-forth [FILE | -e TEXT | -]..." ]; then
  echo "FAIL usage: $(cat "$dir/err")"
  failures=$((failures + 1))
fi
long=$(printf '/%05000d.4th' 0)
check "over-long path" 1 $'\n'"$long" "Forth Compiler error 8: cannot open file $long" "$bin" "$long"

# Ctrl+C stops an endless loop, and the program reports it and exits.
# Once it catches SIGINT (bit 2 of the caught signals' mask), Ctrl+C stops the process $pid,
# which reports it and exits with status 1.
catches_interrupt() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' /proc/$pid/status 2>/dev/null)
  [ -n "$mask" ] && (( 0x$mask & 2 ))
}
expect_stopped() {  # what was stopped
  wait_until 10 catches_interrupt
  kill -INT $pid
  wait $pid
  local status=$?
  if [ "$status" != 1 ] || [ "$(cat "$dir/err")" != "Stopped." ]; then
    echo "FAIL interrupt $1: status $status, stderr '$(cat "$dir/err")'"
    failures=$((failures + 1))
  fi
}
"$bin" -e ': F BEGIN AGAIN ; F' >"$dir/out" 2>"$dir/err" &
pid=$!
expect_stopped "of an endless loop"
# Ctrl+C reaches a read from a pipe that gives nothing.
mkfifo "$dir/quiet"
exec 8<>"$dir/quiet"  # held open for writing, never written
"$bin" <&8 >"$dir/out" 2>"$dir/err" &
pid=$!
exec 8<&-
expect_stopped "while reading"

[ $failures -eq 0 ] && echo "torven-forth: all checks passed"
exit $failures
