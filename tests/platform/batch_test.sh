#!/usr/bin/env bash
# torven --export as scripts use it: outputs, answers, messages and exit statuses.
set -u
bin=$1
examples=$2
sanitized=${3:-0}  # a sanitizer build cannot run under an address-space limit
make_hdf5=${4:-}   # writes the tests' small HDF5 file
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
unset DISPLAY
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

"$bin" --export plot.png --size 640x480 "$examples/sine.dat" >out 2>err || fail "png: status $?"
[ "$(head -c 8 plot.png | od -An -c | tr -d ' ')" = '211PNG\r\n032\n' ] || fail "png: not a PNG"
grep -q "64 points read from" out || fail "png: status text"
"$bin" --export plot.svg "$examples/sine.dat" >/dev/null 2>&1 && grep -q "<svg" plot.svg || fail "svg"
"$bin" --export plot.pdf "$examples/sine.dat" >/dev/null 2>&1 && [ "$(head -c 5 plot.pdf)" = "%PDF-" ] || fail "pdf"
# A 300-dpi figure: the pixels asked for, the resolution noted in the file; a PDF of the same
# size and resolution is 8 x 16/3 inches (576 x 384 points).
"$bin" --export fine.png --size 2400x1600 --dpi 300 "$examples/sine.dat" >/dev/null 2>&1 || fail "dpi: status"
[ "$(identify -units PixelsPerInch -format '%wx%h %x' fine.png 2>/dev/null)" = "2400x1600 300" ] ||
  fail "dpi: $(identify -units PixelsPerInch -format '%wx%h %x' fine.png 2>&1)"
"$bin" --export fine.pdf --size 2400x1600 --dpi 300 "$examples/sine.dat" >/dev/null 2>&1 || fail "dpi pdf"
pdfinfo fine.pdf 2>/dev/null | grep -q "Page size: *576 x 384 pts" || fail "dpi pdf: $(pdfinfo fine.pdf 2>&1 | grep Page)"
"$bin" --export x.png --dpi 5 "$examples/sine.dat" >/dev/null 2>err && fail "--dpi 5 accepted"
grep -q "from 24 to 2400" err || fail "--dpi 5: $(cat err)"

"$bin" --export twice.dat "$examples/sine.dat" --expr=Y=2*Y >/dev/null 2>&1 || fail "expr: status"
[ "$(sed -n 5p twice.dat | tr -d "\r")" = " 1.000000e-001  1.996668e-001 " ] || fail "expr: $(sed -n 5p twice.dat)"
"$bin" --export bad.dat "$examples/sine.dat" --expr "Y=(2" >/dev/null 2>err && fail "bad expr: status 0"
grep -qx "Expression Compiler Error 1 at column 3: this '(' is never closed" err ||
  fail "bad expr: message '$(cat err)'"

printf '1 2 3 4\n5 6 7 8\n' >four.dat
"$bin" --export cols.dat --answer "3 1" four.dat >/dev/null 2>&1 || fail "answer: status"
[ "$(sed -n 3p cols.dat | tr -d "\r")" = " 3.000000e+000  1.000000e+000 " ] || fail "answer: $(sed -n 3p cols.dat)"
"$bin" --export none.dat four.dat >/dev/null 2>err && fail "no answer: status 0"
grep -qx "Cannot find first line of data in file." err || fail "no answer: message"

"$bin" --cmd 60 --answer 0,10,1 --export t.dat >/dev/null 2>&1 || fail "template: status"
[ "$(grep -c e+ t.dat)" = 11 ] && [ "$(tail -1 t.dat | tr -d "\r")" = " 1.000000e+001  1.000000e+001 " ] ||
  fail "template: $(tail -1 t.dat)"
"$bin" --cmd 60 --answer 0,10,1 --cmd 60 --answer 0,10,2 --cmd 71 --export diff.dat >/dev/null 2>&1 ||
  fail "difference: status"
[ "$(tr -d '\r' <diff.dat | grep -c ' 0.000000e+000 $')" = 6 ] || fail "difference: $(cat diff.dat)"

# Math operations take their parameters from --answer; a fit's report goes to standard output.
"$bin" "$examples/sine.dat" --cmd 67 --answer 7,2 --cmd 62 --export deriv.dat >out 2>err ||
  fail "smooth, deriv: status $? $(cat err)"
grep -q "^Deriv of Smooth of .*SINE.DAT: 64 points$" out || fail "smooth, deriv: $(cat out)"
"$bin" --cmd 60 --answer 0,10,1 --expr 'Y=3*X+2' --cmd 203 --export fit.dat >out 2>err || fail "fit: status $?"
grep -q "^a1 = 3 +/- " out || fail "fit: $(cat out)"
[ "$(grep -c '^ -\?[0-9]' fit.dat)" = 500 ] || fail "fit: the curve $(head -12 fit.dat)"

# Every analysis item end to end: the commands (with their answers) on a template of
# y = sin x, the status text each prints, and the point count of what it writes.
analysis_case() {  # expected status text (a pattern), expected points, torven arguments...
  local status=$1 points=$2
  shift 2
  "$bin" --cmd 60 --answer 0,6.3,0.1 --expr 'Y=sin(X)' "$@" --export item.dat >out 2>err ||
    { fail "analysis $*: status $? $(cat err)"; return; }
  grep -q "$status" out || fail "analysis $*: $(tail -1 out)"
  [ "$(grep -c '^ *-\?[0-9]' item.dat)" = "$points" ] || fail "analysis $*: $(grep -c e item.dat) points"
}
analysis_case "^Deriv of Template: 64 points$" 64 --cmd 62
analysis_case "^Area of Template: 64 points; the area over the view" 64 --cmd 63
analysis_case "^Bin of Template: 8 points$" 8 --cmd 64 --answer 8
analysis_case "^Template sorted by x$" 64 --cmd 65
analysis_case "^Template: x and y swapped$" 64 --cmd 66
analysis_case "^Smooth of Template: 64 points$" 64 --cmd 67 --answer 5
analysis_case "^Prune of Template: 22 points kept of 64$" 22 --cmd 24 --answer 3
analysis_case "^FFT of Template: 64 points$" 64 --cmd 90
analysis_case "^Inverse FFT of FFT of Template: 64 points$" 64 --cmd 90 --cmd 91
analysis_case "^Magnitude spectrum of Template: 33 points$" 33 --cmd 200
analysis_case "^Power spectrum of Template: 33 points$" 33 --cmd 201
analysis_case "^Magnitude of FFT of Template: 64 points$" 64 --cmd 90 --cmd 100
analysis_case "^Phase of FFT of Template: 64 points$" 64 --cmd 90 --cmd 101
analysis_case "^FFT of Template conjugated$" 64 --cmd 90 --cmd 102
analysis_case "^Real(Y) of FFT of Template: 64 points$" 64 --cmd 90 --cmd 103
analysis_case "^Imag(Y) of FFT of Template: 64 points$" 64 --cmd 90 --cmd 104
analysis_case "^Polynomial fit of Template: 500 points$" 500 --cmd 80 --answer 3
analysis_case "^Gaussian fit of Template: 500 points$" 500 --cmd 206 --answer 1,1.6,1
analysis_case "^Formula fit of Template: 500 points$" 500 --cmd 207 --answer "Y=A*sin(B*X); 1,1"
analysis_case "^Join of Template and Template: 128 points$" 128 --cmd 60 --answer 0,6.3,0.1 --cmd 23
analysis_case "^Complex of Template and Template: 64 points$" 64 --cmd 60 --answer 0,6.3,0.1 --cmd 202
analysis_case "^Undone: Deriv$" 64 --cmd 62 --cmd 209

# The example script: it opens sine.dat, makes (sin x)^2 point by point, turns it into cos 2x
# with a formula, zooms to x in [0, 1.6] and saves the visible points.
mkdir script && cp "$examples/sine.dat" "$examples/analysis.4th" script/
(cd script && "$bin" --export all.dat analysis.4th >out 2>err) || fail "script: status $? $(cat script/err)"
[ "$(grep -c e script/cos2x.dat)" = 17 ] || fail "script: $(cat script/cos2x.dat)"
[ "$(sed -n 8p script/cos2x.dat | tr -d "\r")" = " 5.000000e-001  5.403024e-001 " ] ||
  fail "script: $(sed -n 8p script/cos2x.dat)"
[ "$(grep -c e script/all.dat)" = 64 ] || fail "script: the active dataset has every point"
grep -qx "saved SQUARED as cos2x.dat" script/out || fail "script: $(cat script/out)"

# The metafile, read by an independent reader: its lines and label texts come through.
"$bin" --export plot.wmf --size 640x480 "$examples/sine.dat" >/dev/null 2>&1 || fail "wmf: status"
[ "$(head -c 4 plot.wmf | od -An -tx1 | tr -d ' ')" = d7cdc69a ] || fail "wmf: placeable key"
# The box 640x480 and 576 units an inch, both in units four times finer than the layout's.
[ "$(od -An -tx1 -j10 -N10 plot.wmf | tr -d ' ')" = 000a8007000900000000 ] || fail "wmf: header"
[ "$(od -An -tx1 -j20 -N2 plot.wmf | tr -d ' ')" = 9153 ] || fail "wmf: checksum"
if command -v wmf2svg >/dev/null; then
  wmf2svg -o plot-wmf.svg plot.wmf 2>wmf.err || fail "wmf2svg: $(cat wmf.err)"
  [ "$(grep -c '<line' plot-wmf.svg)" -gt 50 ] || fail "wmf2svg: lines"
  grep -q '> 0.000</text>' plot-wmf.svg && grep -q '>-1.000</text>' plot-wmf.svg || fail "wmf2svg: labels"
else
  fail "wmf2svg is not installed"
fi

# Files as instruments, loggers, spreadsheets and scripts write them, end to end: the points of
# the active dataset that --export writes (%g, "nan" for a missing value), ";" between points.
points() {
  tr -d '\r' <"$1" | awk '/^\/\*/ { c = 1; next } /^\*\// { c = 0; next }
    c == 0 && NF >= 2 { out = out sep (($1 ~ /nan/) ? "nan" : sprintf("%g", $1)) " " \
                                        (($2 ~ /nan/) ? "nan" : sprintf("%g", $2)); sep = ";" }
    END { print out }'
}
import_case() {  # what, file content (printf), answer or "", expected points
  printf "$2" >real.txt
  rm -f real.dat
  if [ -n "$3" ]; then "$bin" --export real.dat --answer "$3" real.txt >real.out 2>&1
  else "$bin" --export real.dat real.txt >real.out 2>&1; fi || fail "$1: status $? $(cat real.out)"
  [ "$(points real.dat)" = "$4" ] || fail "$1: '$(points real.dat)' instead of '$4'"
}
import_case "names row" 'wavelength_nm,intensity\n400,0.5\n410,0.75\n' "" "400 0.5;410 0.75"
import_case "comments, NA" '# logger\n# unit C\n1 20.5\n2 NA\n# pause\n3 21\n' "" "1 20.5;2 nan;3 21"
import_case "semicolons" 'Zeit;Spannung\n0,5;0,4794\n1,0;0,8415\n' "" "0.5 0.4794;1 0.8415"
import_case "quoted CSV" '"t","v"\n"1.5","2.5"\n"3","4"\n' "" "1.5 2.5;3 4"
import_case "empty field" '1,2\n3,\n5,6\n' "" "1 2;3 nan;5 6"
import_case "CR line ends" '1 2\r3 4\r' "" "1 2;3 4"
import_case "three columns" '1 2 3\n4 5 6\n' "1 3" "1 3;4 6"
import_case "five columns" 'a b c d e\n1 2 3 4 5\n6 7 8 9 10\n' "0 5" "1 5;2 10"
import_case "several y" 'a b c\n1 2 3\n4 5 6\n' "1 2 3" "1 2;4 5"
import_case "Grace sets" '1 2\n3 4\n&\n5 6\n' "" "1 2;3 4"
import_case "remark with a comma" '1984.25 346\n1985 347   <- interpolated, was missing\n' "" "1984.25 346;1985 347"
if [ -n "$make_hdf5" ]; then
  "$make_hdf5" run.h5 || fail "hdf5: the test file"
  "$bin" --export h5.dat --answer "/g/sub/table 3 1" run.h5 >real.out 2>&1 || fail "hdf5: $(cat real.out)"
  [ "$(points h5.dat)" = "100 1;200 2;300 3;400 4" ] || fail "hdf5: '$(points h5.dat)'"
  "$bin" --export h5.dat --answer "/g/pair" run.h5 >real.out 2>&1 || fail "hdf5 pair: $(cat real.out)"
  [ "$(points h5.dat)" = "1 2;3 nan;5 6" ] || fail "hdf5 pair: '$(points h5.dat)'"
else
  fail "hdf5: no file maker given"
fi
printf '# logger\n1 NA\n2 3\n' >gaps.txt
"$bin" --export gaps.dat gaps.txt >real.out 2>&1 || fail "missing count: status"
grep -q "2 points read from GAPS.TXT; 1 value missing" real.out || fail "missing count: $(cat real.out)"
printf 'x,y\n1,2\n' >'run,2024.csv'
"$bin" --export comma.dat 'run,2024.csv' >real.out 2>&1 || fail "comma name: $(cat real.out)"

"$bin" --export x.png missing.dat >/dev/null 2>err && fail "missing: status 0"
grep -qx "Cannot open input file." err || fail "missing: message"
"$bin" --export x.png --cmd 57637 >/dev/null 2>err && fail "disabled command: status 0"
"$bin" --export /no/such/folder/x.png "$examples/sine.dat" >/dev/null 2>err && fail "unwritable: status 0"
grep -q "Cannot write /no/such/folder/x.png" err || fail "unwritable: message"
# Dialogs that answer Cancel (Grid) take no answer: the Extrema, Save and Verify answers reach
# their own questions.
printf '0 1\n1 2\n2 3\n3 4\n4 5\n5 6\n6 7\n7 8\n' >in.dat
"$bin" in.dat --cmd 33 --cmd 30 --answer 2.5,,6.5 --cmd 57603 --answer o1.dat --answer yes \
  --export w.dat >/dev/null 2>err || fail "answers: status $?"
[ -f o1.dat ] && [ ! -e yes ] && [ "$(grep -c e+ o1.dat)" = 4 ] || fail "answers: $(ls)"
[ -s err ] && fail "answers: standard error '$(cat err)'"

# Outputs: a workspace file that reads back to the same points, every image kind Qt writes,
# others refused.
"$bin" --export out.tvw in.dat --expr 'Y=Y/3' >/dev/null 2>err || fail "tvw: status $? $(cat err)"
"$bin" --export direct.dat in.dat --expr 'Y=Y/3' >/dev/null 2>&1 || fail "tvw: the direct file"
"$bin" --export back.dat out.tvw >/dev/null 2>err || fail "tvw: reopened $(cat err)"
cmp -s back.dat direct.dat || fail "tvw: the points came back changed"
"$bin" --export x.jpg in.dat >out 2>err || fail "jpg: status $?"
[ "$(head -c 3 x.jpg | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "jpg: not a JPEG"
"$bin" --export x.heic in.dat >/dev/null 2>err && fail "heic: status 0"
[ ! -e x.heic ] && grep -q "no image writer for .HEIC" err || fail "heic: $(cat err)"
# A batch run says only what concerns its work.
env -u XDG_RUNTIME_DIR "$bin" --export x.png in.dat >out 2>err || fail "quiet: status"
[ -s err ] && fail "quiet: standard error '$(cat err)'"
[ "$(cat out)" = "8 points read from IN.DAT" ] || fail "quiet: standard output '$(cat out)'"
"$bin" --export x.png --cmd >/dev/null 2>err && fail "missing value: status 0"
grep -qx "torven: --cmd needs a value" err || fail "missing value: $(cat err)"
# A workspace or metafile that cannot be written is told once, with the reason.
for out in nowhere/x.tvw nowhere/x.wmf; do
  "$bin" --export $out in.dat >/dev/null 2>err
  status=$?
  [ $status = 1 ] && grep -q "nowhere/x" err && ! grep -qx "torven: *" err ||
    fail "$out: status $status, $(cat err)"
done
for size in 20001x5 4294967297x5 800x600junk 0x5 x5; do
  "$bin" --export size.png --size $size in.dat >/dev/null 2>err
  status=$?
  [ $status = 2 ] && [ ! -e size.png ] &&
    grep -qx "torven: --size takes WIDTHxHEIGHT in pixels, each from 1 to 20000, e.g. 800x600" err ||
    fail "--size $size: status $status, $(cat err)"
done

# A pipe from the shell (a name without a period) is read as it is.
"$bin" --export piped.dat <(printf '1 2\n3 4\n') >/dev/null 2>err || fail "pipe: $(cat err)"
[ "$(grep -c e+ piped.dat)" = 2 ] || fail "pipe: $(cat piped.dat)"

# Memory that cannot be had refuses the operation; the program goes on with its data.
if [ "$sanitized" = 0 ]; then
  (ulimit -v 1500000; "$bin" in.dat --cmd 60 --answer 0,3e8,1 --export kept.dat >/dev/null 2>err)
  [ $? = 1 ] && grep -qx "Unable to create template data set." err && ! grep -q "out of memory" err ||
    fail "template beyond memory: $(cat err)"
  [ "$(grep -c e+ kept.dat)" = 8 ] || fail "template beyond memory: the data was lost"
  mkfifo endless.dat
  timeout 120 yes '1 2' >endless.dat 2>/dev/null &
  writer=$!
  (ulimit -v 1500000; timeout 100 "$bin" --export e.dat endless.dat >/dev/null 2>err)
  grep -qx "Not enough memory to read endless.dat; nothing was kept." err || fail "endless pipe: $(cat err)"
  kill $writer 2>/dev/null
  wait $writer 2>/dev/null
fi

"$bin" --help | grep -q -- "--export OUT" || fail "help"
"$bin" --version | grep -q "^torven " || fail "version"

[ $failures -eq 0 ] && echo "batch mode: all checks passed"
exit $failures
