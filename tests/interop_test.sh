#!/bin/sh
# Interoperability: the real program downloads the demo torrent to a correct
# payload from a seeder of another BitTorrent program alone, Transmission
# (aria2c seeds in every other end-to-end test).
#
#   interop_test.sh PACKFETCH
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
work=$(mktemp -d)
chmod 755 "$work" # the tracker drops root and must reach its files in here
seeder=
cleanup() {
  [ -z "$seeder" ] || kill "$seeder" 2>/dev/null || true
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  rm -rf "$work"
}
trap cleanup EXIT

torrent="$repo/resources/demo/Lumo_Demo_Installer.zip.torrent"
mkdir "$work/payload"
"$repo/tools/make-demo-payload.sh" "$work/payload/Lumo_Demo_Installer.zip"
cp "$program" "$work/packfetch"
expected=$(cat "$repo/resources/demo/Lumo_Demo_Installer.zip.sha1")

# A fresh tracker for each seeder, so that no stopped seeder is still listed.
start_tracker() {
  "$repo/scripts/swarm.sh" tracker "$work/swarm" "$torrent"
}

# Our program downloads from the seeder that runs now; then seeder and tracker stop.
download_from() {
  "$repo/scripts/swarm.sh" wait-for-seed "$work/swarm" "$seeder"
  rm -rf "$work/download"
  timeout 300 "$work/packfetch" --headless --quit-when-done --save-path "$work/download" > "$work/$1.out" 2>&1 \
    || { echo "$1: the download did not finish" >&2; cat "$work/$1.out" "$work/$1"/*.log >&2; exit 1; }
  actual=$(sha1sum "$work/download/Lumo_Demo_Installer.zip" | cut -d' ' -f1)
  [ "$actual" = "$expected" ] || { echo "$1: payload SHA-1 $actual, expected $expected" >&2; exit 1; }
  kill "$seeder"
  wait "$seeder" 2>/dev/null || true
  seeder=
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  echo "$1: downloaded and verified"
}

# Transmission takes no loopback peers from a tracker, but accepts our connection.
start_tracker
mkdir "$work/transmission"
cat > "$work/transmission/settings.json" <<JSON
{
  "peer-port": 51414, "port-forwarding-enabled": false, "dht-enabled": false, "lpd-enabled": false,
  "pex-enabled": false, "utp-enabled": false, "rpc-bind-address": "127.0.0.1", "rpc-port": 9091,
  "rpc-authentication-required": false, "rpc-whitelist-enabled": false, "ratio-limit-enabled": false,
  "download-dir": "$work/payload", "message-level": 1
}
JSON
transmission-daemon --foreground --config-dir "$work/transmission" > "$work/transmission/daemon.log" 2>&1 &
seeder=$!
until transmission-remote 127.0.0.1:9091 --list > /dev/null 2>&1; do sleep 0.2; done
transmission-remote 127.0.0.1:9091 --add "$torrent" --download-dir "$work/payload" > /dev/null
download_from transmission
