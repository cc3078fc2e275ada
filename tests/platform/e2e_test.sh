#!/usr/bin/env bash
# The real program in a real X server (Xvfb): it starts with a data file, draws the plot,
# answers a key, shows a dialog, and closes.
set -u
bin=$1
examples=$2
. "$(dirname "$0")/wait_until.sh"
for tool in Xvfb xdotool import convert compare xclip; do
  command -v $tool >/dev/null || { echo "FAIL $tool is not installed"; exit 1; }
done
dir=$(mktemp -d)
start_xvfb "$dir"
export XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir"
cp "$examples/sine.dat" "$dir/"
(cd "$dir" && HOME="$dir" exec "$bin" sine.dat >"$dir/out" 2>&1) &
torven=$!
cleanup() { kill $torven $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

window=$(find_window 30 ' Torven$')
[ -n "$window" ] || { echo "FAIL no window"; exit 1; }
titled() { [ "$(xdotool getwindowname "$window")" = "sine.dat — Torven" ]; }
wait_until 20 titled || fail "the title is $(xdotool getwindowname "$window")"
# Pixels of one colour in the plot area of a screenshot.
count() {
  convert "$1" -crop 600x400+100+60 -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h)]' info:
}
# The sine is drawn in the first plot colour, pure blue, inside the frame.
blue_drawn() {
  import -window root "$dir/shot.png"
  blue=$(count "$dir/shot.png" 'rgb(0,0,255)')
  [ "${blue:-0}" -gt 200 ]
}
wait_until 20 blue_drawn || fail "the plot shows ${blue:-0} blue pixels"

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key F1
about=$(find_window 20 '^About TORVEN$')
[ -n "$about" ] || fail "F1 showed no About box"
[ -n "$about" ] && { xdotool windowfocus --sync "$about" 2>/dev/null; xdotool key Return; }
wait_until 20 no_window '^About TORVEN$' || fail "the About box stayed open"

eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y: the window's corner

# A zoom: press, drag, release inside the plot; the picture changes and the curve grows.
xdotool mousemove $((X + 300)) $((Y + 150)) mousedown 1
xdotool mousemove $((X + 340)) $((Y + 200))
# The plot area alone (the status bar shows where the pointer is).
plot_area() { convert "$1" -crop 600x400+100+60 +repage "$2"; }
differs() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
# A screenshot NAME.png and its plot area NAME-area.png.
shot() { import -window root "$dir/$1.png"; plot_area "$dir/$1.png" "$dir/$1-area.png"; }
# shows BEFORE AFTER more|fewer N: a new screenshot AFTER whose plot area differs from the
# picture BEFORE in more (or fewer) than N pixels.
shows() {
  shot "$2"
  changed=$(differs "$dir/$1.png" "$dir/$2-area.png")
  if [ "$3" = more ]; then [ "$changed" -gt "$4" ] 2>/dev/null
  else [ "$changed" -lt "$4" ] 2>/dev/null; fi
}
# expect BEFORE AFTER more|fewer N WHAT: waits until the picture shows the change.
expect() {
  wait_until 20 shows "$1" "$2" "$3" "$4" ||
    if [ "$3" = more ]; then fail "$5 changed $changed pixels"; else fail "$5 left $changed pixels changed"; fi
}
plot_area "$dir/shot.png" "$dir/home.png"
xdotool mousemove $((X + 420)) $((Y + 300)) mouseup 1
expect home zoomed more 1000 "the zoom"
xdotool key Escape  # back to the whole plot
expect home unzoomed fewer 50 "Esc after the zoom"
# Wheel zoom about the pointer, then Home shows all data again.
xdotool mousemove $((X + 300)) $((Y + 200)) click 4 click 4 click 4
expect home wheel more 1000 "the wheel"
xdotool key Home
expect home home2 fewer 50 "Home"
# A pan with the middle button moves the picture.
xdotool mousemove $((X + 300)) $((Y + 200)) mousedown 2
xdotool mousemove $((X + 340)) $((Y + 230))
xdotool mousemove $((X + 380)) $((Y + 260)) mouseup 2
expect home pan more 1000 "the pan"
xdotool key Home
expect home home3 fewer 50 "Home after the pan"

# Plot > Scale, Legend and Titles through the menus: each answer changes the picture.
menu_answer() {  # the Plot menu's item by its mnemonic, then the Input dialog's answer
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key alt+p "$1"
  local input
  input=$(find_window 20 '^Input$')
  [ -n "$input" ] || { fail "Plot > $1 showed no Input dialog"; return; }
  xdotool windowfocus --sync "$input" 2>/dev/null
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_until 20 no_window '^Input$' || fail "the Input dialog of Plot > $1 stayed open"
}
menu_answer l "top right"
menu_answer t "Sine; x (rad); sin x"
shot decorated
expect home decorated more 100 "legend and titles"
menu_answer a "x"
shot log
expect decorated-area log more 1000 "a log x axis"
[ -n "${TORVEN_E2E_SHOTS:-}" ] && cp "$dir"/*.png "$TORVEN_E2E_SHOTS"/
menu_answer a "none"
menu_answer l "none"
menu_answer t ";;"

# File > Export (Ctrl+Shift+E): a file name in the file dialog (it opens in the current
# folder), then 1500 x 1000 pixels at 300 dpi in the Export dialog.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key ctrl+shift+e
chooser=$(find_window 20 '^Save$')
[ -n "$chooser" ] && xdotool windowfocus --sync "$chooser" 2>/dev/null
xdotool type --delay 20 "figure.png"
xdotool key Return
export=$(find_window 20 '^Export$')
if [ -n "$export" ]; then
  xdotool windowfocus --sync "$export" 2>/dev/null
  xdotool key ctrl+a
  xdotool type --delay 20 "1500"
  xdotool key Tab ctrl+a
  xdotool type --delay 20 "1000"
  xdotool key Tab ctrl+a
  xdotool type --delay 20 "300"
  xdotool key Return
  exported() {
    [ "$(identify -units PixelsPerInch -format '%wx%h %x' "$dir/figure.png" 2>/dev/null)" = "1500x1000 300" ]
  }
  wait_until 30 exported ||
    fail "export: $(identify -units PixelsPerInch -format '%wx%h %x' "$dir/figure.png" 2>&1)"
  [ -n "${TORVEN_E2E_SHOTS:-}" ] && cp "$dir/figure.png" "$TORVEN_E2E_SHOTS"/
else
  fail "Ctrl+Shift+E showed no Export dialog"
fi

# File > Print (Ctrl+P): with no printer set up, Qt's print dialog offers "Print to File
# (PDF)" into the current folder; the plot fills the page's width.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key ctrl+p
print=$(find_window 20 '^Print$')
if [ -n "$print" ]; then
  xdotool windowfocus --sync "$print" 2>/dev/null
  xdotool key Return
  pdf="$dir/Torven Output.pdf"
  printed() { pdfinfo "$pdf" 2>/dev/null | grep -q "^Pages: *1$"; }
  wait_until 30 printed || fail "print: no one-page PDF ($(ls "$dir"))"
  pdftoppm -r 40 -png -singlefile "$pdf" "$dir/page" 2>/dev/null
  inked=$(convert "$dir/page.png" -threshold 60% -negate -trim -format '%w' info: 2>/dev/null)
  page=$(identify -format '%w' "$dir/page.png" 2>/dev/null)
  [ "${inked:-0}" -gt $(( ${page:-1000} * 8 / 10 )) ] || fail "print: the plot is ${inked:-0} of ${page:-?} pixels wide"
else
  fail "Ctrl+P showed no print dialog"
fi

# Math Template with "t": the new dataset is drawn in the second plot colour, red.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key t
input=$(find_window 20 '^Input$')
[ -n "$input" ] || fail "t showed no Input dialog"
if [ -n "$input" ]; then
  xdotool windowfocus --sync "$input" 2>/dev/null
  xdotool type --delay 20 "0 10 1"
  xdotool key Return
  red_drawn() {
    import -window root "$dir/template.png"
    red=$(count "$dir/template.png" 'rgb(255,0,0)')
    [ "${red:-0}" -gt 200 ]
  }
  wait_until 20 red_drawn || fail "the template shows ${red:-0} red pixels"
fi

# Edit > Copy > Metafile: another program sees the clipboard's formats.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key alt+e c m
# clipboard_has TYPE...: the clipboard offers every TYPE.
clipboard_has() {
  targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null)
  local t
  for t in "$@"; do echo "$targets" | grep -qx "$t" || return 1; done
}
wait_until 20 clipboard_has image/x-wmf image/svg+xml ||
  fail "the clipboard lacks image/x-wmf or image/svg+xml (has: $(echo $targets))"
xdotool key alt+e c b
wait_until 20 clipboard_has image/png || fail "the bitmap copy left no image/png"

kill -TERM $torven 2>/dev/null
wait $torven 2>/dev/null

# Files that never end, a script that loops and a message box: the window is shown first,
# and SIGTERM ends Torven whatever it is doing.
mkfifo "$dir/writerless.dat"
printf ': F BEGIN AGAIN ; F\n' >"$dir/loop.4th"
printf 'no numbers here\n' >"$dir/words.dat"
for file in writerless.dat loop.4th words.dat; do
  (cd "$dir" && HOME="$dir" exec "$bin" "$file" >"$dir/out-$file" 2>&1) &
  torven=$!
  shown=$(find_window 30 'Torven$')
  [ -n "$shown" ] || fail "$file: no window was shown"
  if [ "$file" = words.dat ]; then
    [ -n "$(find_window 20 '^torven$')" ] || fail "words.dat: no message box"
  fi
  kill -TERM $torven 2>/dev/null
  ended() { ! kill -0 $torven 2>/dev/null; }
  wait_until 20 ended || { fail "$file: torven kept running after SIGTERM"; kill -KILL $torven; }
  wait $torven 2>/dev/null
done
"$bin" --rebuild fig.png >"$dir/out-option" 2>&1
status=$?
[ $status -eq 2 ] && [ "$(cat "$dir/out-option")" = "torven: unknown option --rebuild" ] ||
  fail "an unknown option: status $status, $(cat "$dir/out-option")"
[ $failures -eq 0 ] && echo "end to end: all checks passed"
exit $failures
