#!/usr/bin/env bash
# ClickHouse: a private server on this machine (started here, stopped at the end) with a table
# of ROWS rows (default 1e7) made by numbers(). Whole processes, best of RUNS (default 3):
# the table opened as a dataset kept there and its home view drawn (the extrema, then the
# server's summary of the view), the same with one more view (a zoom step), and Data > Fetch
# Visible of every row, against clickhouse-client reading the same rows into /dev/null. Then
# the summary table made (the open's question answered yes) and, with it, the home view and
# views of a tenth, a thousandth and a millionth of the range, each a whole process (so a step
# alone takes less), with Torven's largest resident memory. WITH_1E9=1: 1e9 rows (minutes,
# about 12 GB of disk).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
rows=${ROWS:-10000000}
[ "${WITH_1E9:-0}" = 1 ] && rows=1000000000
runs=${RUNS:-3}
dir=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
tcp=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$dir/config.xml" <<XML
<?xml version="1.0"?><yandex><logger><level>warning</level><log>$dir/server.log</log>
<errorlog>$dir/error.log</errorlog><console>0</console></logger><listen_host>127.0.0.1</listen_host>
<http_port>$port</http_port><tcp_port>$tcp</tcp_port><path>$dir/data/</path><tmp_path>$dir/tmp/</tmp_path>
<mark_cache_size>5368709</mark_cache_size><users_config>$dir/users.xml</users_config>
<default_profile>default</default_profile><default_database>default</default_database></yandex>
XML
cat >"$dir/users.xml" <<XML
<?xml version="1.0"?><yandex><profiles><default/></profiles><users><default><password></password>
<networks><ip>127.0.0.1</ip></networks><profile>default</profile><quota>default</quota></default></users>
<quotas><default/></quotas></yandex>
XML
/usr/sbin/clickhouse-server --config-file="$dir/config.xml" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do curl -s "http://127.0.0.1:$port/ping" >/dev/null && break; sleep 0.1; done
q() { curl -sf "http://127.0.0.1:$port/" --data-binary "$1"; }
q "CREATE TABLE signal (t Float64, v Float32) ENGINE = MergeTree ORDER BY t"
q "INSERT INTO signal SELECT number / 1000, sin(number / 1000) + (number % 7) / 100 FROM numbers($rows)"
best() { sort -n | head -1; }
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
url="clickhouse://127.0.0.1:$port/default.signal?x=t&y=v"
if [ "${WITH_1E9:-0}" != 1 ]; then  # a billion rows: the summary's figures alone
home=$(for _ in $(seq "$runs"); do seconds build/torven "$url" --export "$dir/out.png" --size 1000x800; done | best)
echo "1E2 -1.5E0 1.1E2 1.5E0 VIEW!" >"$dir/zoom.4th"
zoom=$(for _ in $(seq "$runs"); do
  seconds build/torven "$url" "$dir/zoom.4th" --export "$dir/out.png" --size 1000x800
done | best)
t=$(for _ in $(seq "$runs"); do
  seconds build/torven "$url" --cmd 227 --export "$dir/out.png" --size 1000x800
done | best)
peer=$(for _ in $(seq "$runs"); do
  seconds clickhouse-client --port "$tcp" -q "SELECT toFloat32(t), v FROM signal ORDER BY t FORMAT RowBinary"
done | best)
echo "$rows rows kept in ClickHouse: open and draw the home view $home s; with a zoom step $zoom s"
echo "$rows rows fetched (Fetch Visible) and drawn: $t s; clickhouse-client reads them in $peer s"
fi

# The summary table, made once (timed), then used by every open.
made=$(seconds build/torven "$url" --answer yes --export "$dir/out.png" --size 1000x800)
echo "summary table made (one pass over $rows rows, with the open): $made s"
mem=0
for depth in 1 10 1000 1000000; do
  span=$(echo "$rows / 1000 / $depth" | bc -l)
  lo=$(echo "$rows / 2000 - $span / 2" | bc -l)
  hi=$(echo "$rows / 2000 + $span / 2" | bc -l)
  printf '%.9e -1.5E0 %.9e 1.5E0 VIEW!\n' "$lo" "$hi" >"$dir/depth.4th"
  t=$(for _ in $(seq "$runs"); do seconds build/torven "$url" "$dir/depth.4th" --export "$dir/out.png" --size 1000x800; done | best)
  # A run that fails says so (its own words) rather than ending the benchmark.
  kb=$( (/usr/bin/time -f %M build/torven "$url" "$dir/depth.4th" --export "$dir/out.png" --size 1000x800 \
         2>&1 >"$dir/said.txt" || true) | tail -1)
  [[ "$kb" =~ ^[0-9]+$ ]] || { echo "the view of 1/$depth failed: $(tail -2 "$dir/said.txt")"; kb=0; }
  [ "$kb" -gt "$mem" ] && mem=$kb
  echo "with the summary: open and draw a view of 1/$depth of the range: $t s"
done
echo "Torven's largest resident memory in these runs: $((mem / 1024)) MB"
