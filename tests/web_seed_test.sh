#!/bin/sh
# The demo torrent's web seed (nginx on loopback): the real program downloads a
# correct payload from the web seed alone and from the web seed beside an
# aria2c seeder, naming itself by its User-Agent in every request; a web seed
# that is down at the start is used once it is up, within the retry time.
#
#   web_seed_test.sh PACKFETCH
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
. "$repo/scripts/demo-files.sh"
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  rm -rf "$work"
}
trap cleanup EXIT

swarm() { "$repo/scripts/swarm.sh" "$@"; }
access_log="$work/swarm/webseed/access.log"
user_agent='"Vellmark Downloader v1.0 (0.15.8.0)"'
retry_seconds=30

# Starts our program on a fresh folder, in the background ($pid).
start_program() { # NAME
  rm -rf "$work/download"
  "$work/packfetch" --headless --quit-when-done --verbose --save-path "$work/download" > "$work/$1.out" 2>&1 &
  pid=$!
}

finish_program() { # NAME
  waited=0
  while kill -0 "$pid" 2>/dev/null; do
    waited=$((waited + 1))
    [ $waited -le 3000 ] || fail "$1: the download did not finish" "$work/$1.out"
    sleep 0.1
  done
  wait "$pid" || fail "$1: the program failed" "$work/$1.out"
  pid=
  check_payload "$1" "$work/download/$payload"
}

every_request_names_us() { # NAME
  [ -s "$access_log" ] || fail "$1: the web seed served nothing" "$work/$1.out"
  if grep -v "$user_agent\$" "$access_log" | grep -q .; then
    fail "$1: web-seed requests without our User-Agent" "$access_log"
  fi
}

# The web seed alone: the tracker lists no peer.
swarm tracker "$work/swarm" "$torrent"
swarm webseed "$work/swarm" "$work/payload"
start_program webseed-alone
finish_program webseed-alone
every_request_names_us webseed-alone
swarm stop "$work/swarm"
echo "web seed alone: downloaded and verified, every request with our User-Agent"

# The web seed beside an aria2c seeder.
rm -rf "$work/swarm"
swarm start "$work/swarm" "$torrent" "$work/payload"
swarm webseed "$work/swarm" "$work/payload"
start_program webseed-and-peer
finish_program webseed-and-peer
every_request_names_us webseed-and-peer
swarm stop "$work/swarm"
echo "web seed and a peer: downloaded and verified"

# The web seed is down when the download starts and comes up after the first
# request was refused: the next try, urlseed_wait_retry later, downloads from it.
# The kernel counts refused connections per network namespace, and the web seed
# is the only closed port the program connects to here.
refused_connections() {
  awk '/^Tcp:/ { if (!column) { for (i = 1; i <= NF; i++) if ($i == "AttemptFails") column = i }
                 else print $column }' /proc/net/snmp
}
rm -rf "$work/swarm"
swarm tracker "$work/swarm" "$torrent"
refused_before=$(refused_connections)
start_program webseed-late
waited=0
until [ "$(refused_connections)" -gt "$refused_before" ]; do
  waited=$((waited + 1))
  [ $waited -le 1200 ] || fail "webseed-late: the program never tried the web seed" "$work/webseed-late.out"
  sleep 0.1
done
swarm webseed "$work/swarm" "$work/payload"
up=$(date +%s)
until [ -s "$access_log" ]; do
  # The retry timer ran from before the server came up; the slack is for a busy machine.
  [ $(($(date +%s) - up)) -le $((retry_seconds + 15)) ] \
    || fail "webseed-late: no request within $retry_seconds s of the web seed coming up" "$work/webseed-late.out"
  sleep 0.2
done
first_request=$(($(date +%s) - up))
finish_program webseed-late
every_request_names_us webseed-late
echo "web seed up late: first request ${first_request} s after it came up; downloaded and verified"
