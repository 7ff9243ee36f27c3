#!/bin/sh
# Interoperability with BitTorrent programs of other makers, each on its own
# loopback address (aria2c seeds in every other end-to-end test), one round
# per run:
#   transmission  the real program downloads the demo torrent to a correct
#                 payload from a Transmission seeder alone;
#   qbittorrent   the same from a qBittorrent seeder alone;
#   aria2c        seeding, it serves the whole payload to an aria2c leecher
#                 that has no other source;
#   corrupt       from a Transmission seeder and an aria2c seeder whose copy
#                 has corrupt pieces, it downloads a correct payload and drops
#                 the corrupting peer.
#
#   interop_test.sh PACKFETCH ROUND
set -eu
[ $# -eq 2 ] || { echo "usage: $0 PACKFETCH transmission|qbittorrent|aria2c|corrupt" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
round=$2
. "$repo/scripts/demo-files.sh"
pids=
cleanup() {
  stop_programs
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  rm -rf "$work"
}
trap cleanup EXIT

# Programs started in the background, stopped at the end.
started() { pids="$pids $1"; }
stop_programs() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  pids=
}

# Our program downloads from whatever seeds now, into a fresh folder.
download() { # NAME [PROGRAM OPTIONS]
  name=$1
  shift
  rm -rf "$work/download"
  timeout 300 "$work/packfetch" --headless --quit-when-done --save-path "$work/download" "$@" > "$work/$name.out" 2>&1 \
    || fail "$name: the download did not finish" "$work/$name.out"
  check_payload "$name" "$work/download/$payload"
}

# Transmission takes no loopback peers from a tracker, but accepts our connection.
start_transmission() { # ADDRESS PAYLOAD_DIR
  rm -rf "$work/transmission"
  mkdir "$work/transmission"
  cat > "$work/transmission/settings.json" <<JSON
{
  "bind-address-ipv4": "$1", "peer-port": 51414, "port-forwarding-enabled": false, "dht-enabled": false,
  "lpd-enabled": false, "pex-enabled": false, "utp-enabled": false, "rpc-bind-address": "127.0.0.1",
  "rpc-port": 9091, "rpc-authentication-required": false, "rpc-whitelist-enabled": false,
  "ratio-limit-enabled": false, "download-dir": "$2", "message-level": 1
}
JSON
  transmission-daemon --foreground --config-dir "$work/transmission" > "$work/transmission/daemon.log" 2>&1 &
  started $!
  until transmission-remote 127.0.0.1:9091 --list > /dev/null 2>&1; do sleep 0.2; done
  transmission-remote 127.0.0.1:9091 --add "$torrent" --download-dir "$2" > /dev/null
}

case $round in
transmission)
  "$repo/scripts/swarm.sh" tracker "$work/swarm" "$torrent"
  start_transmission 127.0.0.3 "$work/payload"
  "$repo/scripts/swarm.sh" wait-for-seed "$work/swarm" "${pids##* }"
  download transmission
  echo "transmission: downloaded and verified"
  ;;
qbittorrent)
  # qBittorrent binds to its own address and announces it; it adds torrents
  # through its Web UI, which a profile opens on loopback without a login.
  "$repo/scripts/swarm.sh" tracker "$work/swarm" "$torrent"
  mkdir -p "$work/qbittorrent/qBittorrent/config"
  cat > "$work/qbittorrent/qBittorrent/config/qBittorrent.conf" <<CONF
[LegalNotice]
Accepted=true

[BitTorrent]
Session\\Port=51415
Session\\Interface=lo
Session\\InterfaceName=lo
Session\\InterfaceAddress=127.0.0.4
Session\\AnnounceIP=127.0.0.4
Session\\BTProtocol=TCP
Session\\DHTEnabled=false
Session\\LSDEnabled=false
Session\\PeXEnabled=false

[Preferences]
WebUI\\Address=127.0.0.1
WebUI\\Port=8080
WebUI\\LocalHostAuth=false
CONF
  qbittorrent-nox --profile="$work/qbittorrent" > "$work/qbittorrent/nox.log" 2>&1 &
  started $!
  until curl -s --max-time 2 -o /dev/null http://127.0.0.1:8080/api/v2/app/version; do sleep 0.2; done
  curl -s --max-time 10 -F "torrents=@$torrent" -F "savepath=$work/payload" \
    http://127.0.0.1:8080/api/v2/torrents/add > /dev/null
  "$repo/scripts/swarm.sh" wait-for-seed "$work/swarm" "${pids##* }"
  download qbittorrent
  echo "qbittorrent: downloaded and verified"
  ;;
aria2c)
  # Our program seeds a whole payload (checked at its start); aria2c has no other source.
  "$repo/scripts/swarm.sh" tracker "$work/swarm" "$torrent"
  mkdir "$work/download"
  cp "$work/payload/$payload" "$work/download/"
  "$work/packfetch" --headless --save-path "$work/download" > "$work/seeding.out" 2>&1 &
  started $!
  "$repo/scripts/swarm.sh" wait-for-seed "$work/swarm" "${pids##* }"
  mkdir "$work/leecher"
  timeout 300 aria2c --dir="$work/leecher" --seed-time=0 --bt-tracker-interval=2 --interface=127.0.0.5 \
    --listen-port=51416 --enable-dht=false --enable-dht6=false --bt-enable-lpd=false \
    --enable-peer-exchange=false --summary-interval=0 --console-log-level=warn "$torrent" \
    > "$work/leecher.log" 2>&1 || fail "aria2c: the download from our program did not finish" "$work/leecher.log"
  check_payload "aria2c from our program" "$work/leecher/$payload"
  echo "aria2c: downloaded from our program alone and verified"
  ;;
corrupt)
  # Every other piece of the aria2c seeder's copy is corrupt; it seeds it unchecked.
  mkdir "$work/corrupt"
  cp "$work/payload/$payload" "$work/corrupt/"
  piece=0
  while [ $piece -lt 40 ]; do
    head -c 4096 /dev/urandom | dd of="$work/corrupt/$payload" bs=4096 seek=$((piece * 2048 + 100)) \
      conv=notrunc status=none
    piece=$((piece + 2))
  done
  SEEDER_OPTIONS="--check-integrity=false --bt-seed-unverified=true" \
    "$repo/scripts/swarm.sh" start "$work/swarm" "$torrent" "$work/corrupt"
  start_transmission 127.0.0.3 "$work/payload"
  "$repo/scripts/swarm.sh" wait-for-seed "$work/swarm" "${pids##* }" 2
  download corrupt --verbose
  grep -q "corrupt data: .*hash for piece" "$work/corrupt.out" \
    || fail "corrupt: no piece failed its hash check" "$work/corrupt.out"
  grep -q "peer dropped: .*127\.0\.0\.2:51413.* banned" "$work/corrupt.out" \
    || fail "corrupt: the corrupting peer was not dropped" "$work/corrupt.out"
  echo "corrupt peer: dropped, payload verified"
  ;;
*)
  echo "interop: no round '$round'" >&2
  exit 2
  ;;
esac
