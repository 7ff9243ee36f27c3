#!/bin/sh
# The local swarm that serves a torrent on loopback, for the demo, the tests
# and the benchmarks: opentracker (HTTP and UDP), a seeder of one of several
# programs and the web seed (nginx), started and stopped by PID. Run it inside
# a private network namespace (scripts/in-private-network.sh), or one of a
# benchmark's test hosts (`ip netns exec`).
#
#   swarm.sh start STATE_DIR TORRENT PAYLOAD_DIR [SEEDER]
#                                                  tracker and seeder; returns once the seeder is announced
#   swarm.sh tracker STATE_DIR TORRENT             the tracker alone, for seeders of other programs
#   swarm.sh seeder STATE_DIR TORRENT PAYLOAD_DIR [SEEDER]
#                                                  the seeder alone, for a tracker elsewhere
#   swarm.sh wait-for-seed STATE_DIR PID [COUNT]   returns once COUNT seeders (default 1) are announced
#                                                  (PID: the last seeder, which must live)
#   swarm.sh webseed STATE_DIR PAYLOAD_DIR         the web seed, serving PAYLOAD_DIR; logs in STATE_DIR/webseed
#   swarm.sh webseed STATE_DIR PAYLOAD_DIR CERT KEY  the same over https (127.0.0.1:8443), with CERT (PEM,
#                                                  its chain) and KEY; /announce goes on to the tracker
#   swarm.sh stop-seeder STATE_DIR                 stops the seeder, so the program is the only source left
#   swarm.sh stop STATE_DIR                        stops whatever of these runs
#
# SEEDER: aria2c (the default; BitTorrent v1 only), libtorrent (any kind of
# torrent), libtorrent-ipv6 (on ::1 alone, out of the tracker's reach: it
# connects to [::1]:6881-6891 itself, and is not waited for) or ctorrent
# (Enhanced CTorrent; v1 only). SEEDER_OPTIONS passes options to it (an upload
# limit: aria2c --max-overall-upload-limit=, libtorrent --upload-limit, ctorrent -U).
# Where they are: SWARM_TRACKER (default 127.0.0.1:6969) and SWARM_SEEDER
# (default 127.0.0.2:51413).
set -eu
tracker_address=${SWARM_TRACKER:-127.0.0.1:6969}
tracker_host=${tracker_address%:*} tracker_port=${tracker_address##*:}
seeder_address=${SWARM_SEEDER:-127.0.0.2:51413}
seeder_host=${seeder_address%:*} seeder_port=${seeder_address##*:}
tools=$(cd "$(dirname "$0")/../tools" && pwd)

usage() {
  echo "usage: $0 start STATE_DIR TORRENT PAYLOAD_DIR [SEEDER] | tracker STATE_DIR TORRENT | seeder STATE_DIR TORRENT PAYLOAD_DIR [SEEDER] | wait-for-seed STATE_DIR PID [COUNT] | webseed STATE_DIR PAYLOAD_DIR [CERT KEY] | stop-seeder STATE_DIR | stop STATE_DIR" >&2
  exit 2
}

stop_by_pid() { # PIDFILE...
  for pidfile in "$@"; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

stop() {
  stop_by_pid "$1"/seeder.pid "$1"/tracker.pid "$1"/webseed.pid
  if [ -f "$1/tracker.files" ]; then
    rm -rf "$(cat "$1/tracker.files")"
    rm -f "$1/tracker.files"
  fi
}

# The tracker's count of seeders, which every waiter goes by.
seeds_announced() { # COUNT
  count=$(curl -s --max-time 2 "http://$tracker_address/stats?mode=everything" \
    | tr -d '\n ' | sed -n 's/.*<seeds><count>\([0-9]*\)<.*/\1/p')
  [ "${count:-0}" -ge "$1" ]
}

tracker() {
  mkdir -p "$1"
  state=$(cd "$1" && pwd) torrent=$(realpath "$2")
  # opentracker drops root before it reads its files (and changes to /, so
  # their paths are absolute): they go to a folder of their own that every
  # user may read, wherever the state folder is (under /root, in a 0700 folder).
  files=$(mktemp -d "${TMPDIR:-/tmp}/packfetch-tracker.XXXXXX")
  echo "$files" > "$state/tracker.files"
  chmod 755 "$files"
  "$tools/tracker-whitelist.py" "$torrent" > "$files/whitelist"
  printf 'access.stats %s\n' "$tracker_host" > "$files/opentracker.conf"
  chmod 644 "$files/whitelist" "$files/opentracker.conf"

  opentracker -i "$tracker_host" -p "$tracker_port" -P "$tracker_port" -w "$files/whitelist" \
    -f "$files/opentracker.conf" > "$state/tracker.log" 2>&1 &
  echo $! > "$state/tracker.pid"
}

wait_for_seed() {
  tries=0
  until seeds_announced "${3:-1}"; do
    tries=$((tries + 1))
    if [ $tries -gt 240 ] || ! kill -0 "$2" 2>/dev/null; then
      echo "swarm: the seeder did not come up; see the logs in $1" >&2
      stop "$1"
      exit 1
    fi
    sleep 0.5
  done
}

seeder() { # STATE_DIR TORRENT PAYLOAD_DIR SEEDER
  mkdir -p "$1"
  torrent=$(realpath "$2") payload=$(realpath "$3")
  case $4 in
    aria2c)
      aria2c --dir="$payload" --check-integrity=true --seed-ratio=0.0 --bt-tracker-interval=1 \
        --interface="$seeder_host" --listen-port="$seeder_port" --enable-dht=false --enable-dht6=false \
        --bt-enable-lpd=false --enable-peer-exchange=false --summary-interval=0 \
        --console-log-level=warn ${SEEDER_OPTIONS:-} "$torrent" > "$1/seeder.log" 2>&1 & ;;
    libtorrent)
      "$tools/libtorrent-peer.py" "$torrent" "$payload" "$seeder_host" "$seeder_port" \
        ${SEEDER_OPTIONS:-} > "$1/seeder.log" 2>&1 & ;;
    libtorrent-ipv6)
      "$tools/libtorrent-peer.py" "$torrent" "$payload" ::1 "$seeder_port" --connect "[::1]:6881-6891" \
        ${SEEDER_OPTIONS:-} > "$1/seeder.log" 2>&1 & ;;
    ctorrent)
      # It seeds one file, named as the torrent names it.
      name=$(/usr/bin/python3 -c 'import sys, libtorrent; print(libtorrent.torrent_info(sys.argv[1]).name())' "$torrent")
      ctorrent -e 1 -i "$seeder_host" -p "$seeder_port" -s "$payload/$name" ${SEEDER_OPTIONS:-} "$torrent" \
        > "$1/seeder.log" 2>&1 & ;;
    *) usage ;;
  esac
  echo $! > "$1/seeder.pid"
}

start() { # STATE_DIR TORRENT PAYLOAD_DIR SEEDER
  tracker "$1" "$2"
  seeder "$1" "$2" "$3" "$4"
  [ "$4" = libtorrent-ipv6 ] || wait_for_seed "$1" "$(cat "$1/seeder.pid")"
}

# nginx with a configuration of its own: every file it writes stays in STATE_DIR/webseed.
webseed() { # STATE_DIR PAYLOAD_DIR [CERT KEY]
  mkdir -p "$1/webseed"
  state=$(cd "$1/webseed" && pwd)
  if [ $# -eq 4 ]; then
    # https, which also passes announces on to the tracker; at level info the
    # error log also names the handshakes a client refused.
    server="listen 127.0.0.1:8443 ssl; ssl_certificate $(realpath "$3"); ssl_certificate_key $(realpath "$4");
    error_log $state/error.log info;
    location /announce { proxy_pass http://$tracker_address; }"
    url=https://127.0.0.1:8443/
  else
    server="listen 127.0.0.1:8008;"
    url=http://127.0.0.1:8008/
  fi
  cat > "$state/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $state/nginx.pid;
error_log $state/error.log;
events { worker_connections 64; }
http {
  access_log $state/access.log combined;
  client_body_temp_path $state/client_body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  server {
    $server
    root $(realpath "$2");
  }
}
CONF
  nginx -c "$state/nginx.conf" -p "$state" > "$state/nginx.out" 2>&1 &
  echo $! > "$1/webseed.pid"
  tries=0
  until curl -s -k -o /dev/null --max-time 2 "$url"; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "swarm: the web seed did not come up; see $state" >&2; exit 1; }
    sleep 0.1
  done
  # The log starts with the first request of a client, not this probe: nginx
  # writes the probe's line after curl has its answer, so wait for it first.
  tries=0
  until [ -s "$state/access.log" ] || [ $tries -gt 100 ]; do
    tries=$((tries + 1))
    sleep 0.05
  done
  : > "$state/access.log"
}

case "${1:-}" in
  start) [ $# -eq 4 ] || [ $# -eq 5 ] || usage; start "$2" "$3" "$4" "${5:-aria2c}" ;;
  tracker) [ $# -eq 3 ] || usage; tracker "$2" "$3" ;;
  seeder) [ $# -eq 4 ] || [ $# -eq 5 ] || usage; seeder "$2" "$3" "$4" "${5:-aria2c}" ;;
  wait-for-seed) [ $# -eq 3 ] || [ $# -eq 4 ] || usage; wait_for_seed "$2" "$3" "${4:-1}" ;;
  webseed) [ $# -eq 3 ] || [ $# -eq 5 ] || usage; shift; webseed "$@" ;;
  stop-seeder) [ $# -eq 2 ] || usage; stop_by_pid "$2/seeder.pid" ;;
  stop) [ $# -eq 2 ] || usage; stop "$2" ;;
  *) usage ;;
esac
