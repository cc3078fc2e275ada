# Waiting for a condition instead of a fixed time, for the shell tests: a slow minute on a
# loaded machine makes a test slower, never wrong.

# wait_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it succeeds;
# false when SECONDS pass first.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

# find_window SECONDS NAME: the id of the first visible window whose name matches NAME (a
# regular expression), waited for at most SECONDS; empty when none came.
find_window() {
  timeout "$1" xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -n 1
}

# no_window NAME: true when no visible window's name matches NAME.
no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# start_xvfb DIR: a private X server on a display it picks itself (its number written to
# DIR/display); its process id in xvfb, DISPLAY set to it.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$1/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$1/display")"
}
