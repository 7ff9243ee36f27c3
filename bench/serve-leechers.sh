#!/bin/sh
# Load: the real program downloads the demo torrent, becomes the only seeder,
# and serves N leechers (aria2c, each on its own loopback address) at once until
# every one has the whole payload. Reports the time, the program's peak memory
# (resident and anonymous) and CPU time, its connection count, how often its
# status line kept changing, and how long the quit took afterwards. Runs in a
# private network namespace.
#
#   bench/serve-leechers.sh [LEECHERS]   (default 20; builds first)
#   PACKFETCH_PROGRAM=FILE bench/serve-leechers.sh ...   (that build instead, the demo torrent in it)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/demo-swarm-isolated.sh"
leechers=${1:-20}
leech_dir=$(mktemp -d /dev/shm/packfetch-leechers.XXXXXX)
cleanup() {
  kill $(cat "$work/leechers.pids" 2>/dev/null) ${pid:-} 2>/dev/null || true
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  rm -rf "$work" "$leech_dir"
}
trap cleanup EXIT
seconds_since() { awk -v from="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.1f", now - from }'; }

"$work/packfetch" --headless --save-path "$work/download" > "$work/status.log" 2>&1 &
pid=$!
until grep -q " 上傳:" "$work/status.log"; do sleep 0.2; done
kill "$(cat "$work/swarm/seeder.pid")" # from now on the program is the only seeder
rm "$work/swarm/seeder.pid"
echo "program seeding; $leechers leechers start"

start=$(date +%s.%N)
i=1
while [ $i -le "$leechers" ]; do
  mkdir "$leech_dir/$i"
  aria2c --dir="$leech_dir/$i" --interface="127.0.1.$i" --listen-port=$((52000 + i)) --seed-time=0 \
    --enable-dht=false --enable-dht6=false --bt-enable-lpd=false --enable-peer-exchange=false \
    --bt-tracker-interval=2 --file-allocation=none --summary-interval=0 --console-log-level=warn \
    "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent" > "$leech_dir/$i.log" 2>&1 &
  echo $! >> "$work/leechers.pids"
  i=$((i + 1))
done

peak_connections=0
peak_anon=0
lines_before=$(wc -l < "$work/status.log")
while [ -n "$(for p in $(cat "$work/leechers.pids"); do kill -0 "$p" 2>/dev/null && echo x; done)" ]; do
  connections=$(ss -tnH state established "( sport = :6881 )" | wc -l)
  [ "$connections" -gt "$peak_connections" ] && peak_connections=$connections
  anon=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
  [ "$anon" -gt "$peak_anon" ] && peak_anon=$anon
  sleep 0.5
done
elapsed=$(seconds_since "$start")
status_lines=$(($(wc -l < "$work/status.log") - lines_before))
peak_memory=$(grep VmHWM "/proc/$pid/status" | tr -s ' ' | cut -d' ' -f2-)
cpu_seconds=$(awk -v ticks="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.1f", ($12 + $13) / ticks }' "/proc/$pid/stat")

complete=0
i=1
while [ $i -le "$leechers" ]; do
  [ "$(sha1sum "$leech_dir/$i/Lumo_Demo_Installer.zip" | cut -d' ' -f1)" = "$expected_sha1" ] && complete=$((complete + 1))
  i=$((i + 1))
done

quit_start=$(date +%s.%N)
kill -INT $pid
wait $pid
pid=
quit_time=$(seconds_since "$quit_start")

echo "leechers complete and correct: $complete of $leechers"
echo "time to serve them all:        ${elapsed} s"
echo "peak connections on :6881:     $peak_connections"
echo "program peak memory (VmHWM):   $peak_memory"
echo "program peak RssAnon:          $peak_anon kB"
echo "program CPU time, all of it:   $cpu_seconds s"
echo "status lines while serving:    $status_lines"
echo "quit took:                     ${quit_time} s"
[ "$complete" -eq "$leechers" ]
