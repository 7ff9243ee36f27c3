#!/bin/sh
# The local swarm that serves a torrent on loopback: opentracker (HTTP and UDP
# on 127.0.0.1:6969), an aria2c seeder on 127.0.0.2 and the web seed (nginx on
# 127.0.0.1:8008, or https on 127.0.0.1:8443), started and stopped by PID. Run
# it inside a private network namespace (scripts/in-private-network.sh).
#
#   swarm.sh start STATE_DIR TORRENT PAYLOAD_DIR [SEEDER]
#                                                  tracker and seeder, aria2c or libtorrent (the one to
#                                                  seed a v2 or hybrid torrent); returns once it is announced
#   swarm.sh tracker STATE_DIR TORRENT             the tracker alone, for seeders of other programs
#   swarm.sh wait-for-seed STATE_DIR PID [COUNT]   returns once COUNT seeders (default 1) are announced
#                                                  (PID: the last seeder, which must live)
#   swarm.sh webseed STATE_DIR PAYLOAD_DIR         the web seed, serving PAYLOAD_DIR; logs in STATE_DIR/webseed
#   swarm.sh webseed STATE_DIR PAYLOAD_DIR CERT KEY  the same over https (127.0.0.1:8443), with CERT (PEM,
#                                                  its chain) and KEY; /announce goes on to the tracker
#   swarm.sh stop STATE_DIR                        stops whatever of these runs
set -eu

usage() {
  echo "usage: $0 start STATE_DIR TORRENT PAYLOAD_DIR [aria2c|libtorrent] | tracker STATE_DIR TORRENT | wait-for-seed STATE_DIR PID [COUNT] | webseed STATE_DIR PAYLOAD_DIR [CERT KEY] | stop STATE_DIR" >&2
  exit 2
}

stop() {
  for pidfile in "$1"/seeder.pid "$1"/tracker.pid "$1"/webseed.pid; do
    [ -f "$pidfile" ] || continue
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  done
  if [ -f "$1/tracker.files" ]; then
    rm -rf "$(cat "$1/tracker.files")"
    rm -f "$1/tracker.files"
  fi
}

seeds_announced() {
  count=$(curl -s --max-time 2 "http://127.0.0.1:6969/stats?mode=everything" \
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
  "$(dirname "$0")/../tools/tracker-whitelist.py" "$torrent" > "$files/whitelist"
  printf 'access.stats 127.0.0.1\n' > "$files/opentracker.conf"
  chmod 644 "$files/whitelist" "$files/opentracker.conf"

  opentracker -i 127.0.0.1 -p 6969 -P 6969 -w "$files/whitelist" -f "$files/opentracker.conf" \
    > "$state/tracker.log" 2>&1 &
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

start() { # STATE_DIR TORRENT PAYLOAD_DIR SEEDER
  tracker "$1" "$2"
  case $4 in
    aria2c)
      aria2c --dir="$(realpath "$3")" --check-integrity=true --seed-ratio=0.0 --bt-tracker-interval=2 \
        --interface=127.0.0.2 --listen-port=51413 --enable-dht=false --enable-dht6=false \
        --bt-enable-lpd=false --enable-peer-exchange=false --summary-interval=0 \
        --console-log-level=warn ${SEEDER_OPTIONS:-} "$(realpath "$2")" > "$1/seeder.log" 2>&1 & ;;
    libtorrent)
      "$(dirname "$0")/../tools/libtorrent-peer.py" "$(realpath "$2")" "$(realpath "$3")" 127.0.0.2 51413 \
        ${SEEDER_OPTIONS:-} > "$1/seeder.log" 2>&1 & ;;
    *) usage ;;
  esac
  echo $! > "$1/seeder.pid"
  wait_for_seed "$1" "$(cat "$1/seeder.pid")"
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
    location /announce { proxy_pass http://127.0.0.1:6969; }"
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
  wait-for-seed) [ $# -eq 3 ] || [ $# -eq 4 ] || usage; wait_for_seed "$2" "$3" "${4:-1}" ;;
  webseed) [ $# -eq 3 ] || [ $# -eq 5 ] || usage; shift; webseed "$@" ;;
  stop) [ $# -eq 2 ] || usage; stop "$2" ;;
  *) usage ;;
esac
