#!/bin/sh
# The publisher's side of the swarm, brought up on loopback from what the
# README gives the publisher: opentracker with the torrent's hashes allowed
# (tools/tracker-whitelist.py), nginx with packaging/publisher's server block
# serving the installer's folder, and our program as the seeder, run as the
# systemd unit runs it (its command line, a user of its own, the installer's
# files its own and read-only to others). It checks the installer once and
# seeds; a player's copy of the program then downloads the demo installer from
# them to the right SHA-1. Run it as root in a private network namespace.
#
#   publisher_swarm_test.sh PACKFETCH
set -eu
[ $# -eq 1 ] || { echo "usage: $0 PACKFETCH" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
. "$repo/scripts/demo-files.sh"
[ "$(id -u)" -eq 0 ] || { echo "needs root: the seeder runs as a user of its own" >&2; exit 77; }
pids=
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
started() { pids="$pids $1"; }

# The tracker, as the README starts it.
"$repo/tools/tracker-whitelist.py" "$torrent" > "$work/whitelist"
chmod 644 "$work/whitelist"
opentracker -i 127.0.0.1 -p 6969 -P 6969 -w "$work/whitelist" > "$work/tracker.log" 2>&1 &
started $!

# Every program here has the one address 127.0.0.1. Over uTP the seeder
# calls itself at the address the tracker gives back, and then takes the
# player's call from that address for the same peer and drops it; so uTP
# calls are refused, and the copies meet over TCP, as they do with a peer that
# has no uTP.
nft -f - <<NFT
table inet publisher_swarm_test {
  chain input { type filter hook input priority 0; udp dport 6881-6891 reject; }
}
NFT

# The web seed: the README's server block, its root set to the folder that
# holds the installer, in an nginx configuration of the test's own. What it
# sends goes at a line's 200 Mbit/s: on loopback it would serve the whole
# installer in the second before the player calls the seeder over TCP.
tc qdisc add dev lo root handle 1: htb default 10
tc class add dev lo parent 1: classid 1:20 htb rate 200mbit quantum 60000
tc filter add dev lo parent 1: protocol ip u32 match ip sport 8008 0xffff flowid 1:20
mkdir "$work/nginx"
sed "s|root /srv/packfetch-webseed;|root $work/payload;|" "$repo/packaging/publisher/webseed-nginx.conf" \
  > "$work/nginx/webseed.conf"
cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  include $work/nginx/webseed.conf;
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" > "$work/nginx/out.log" 2>&1 &
started $!

# The seeder: the unit's command line, with the program and its state folder
# where this test keeps them, run as the unit runs it: a user of its own with
# the installer's files, read-only to everyone else.
seeder_home="$work/seeder"
mkdir "$seeder_home"
cp "$work/payload/$payload" "$seeder_home/"
chown -R nobody:nogroup "$seeder_home"
chmod 755 "$seeder_home"
chmod 644 "$seeder_home/$payload"
command=$(sed -n 's/^ExecStart=//p' "$repo/packaging/publisher/packfetch-seeder.service" \
  | sed "s|/usr/bin/packfetch|$work/packfetch|; s|/var/lib/packfetch-seeder|$seeder_home|")
setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$seeder_home" $command \
  > "$work/seeder.out" 2> "$work/seeder.err" < /dev/null &
started $!
tries=0
until grep -q "now state:seeding" "$work/seeder.err"; do
  tries=$((tries + 1))
  [ $tries -le 600 ] || fail "the seeder did not come to seed" "$work/seeder.err"
  sleep 0.2
done
grep -q "now state:checking_files" "$work/seeder.err" || fail "the seeder did not check the installer" "$work/seeder.err"
[ "$(stat -c '%U %a' "$seeder_home/$payload")" = "nobody 644" ] || fail "the installer's owner or mode changed"
echo "seeder: checked the installer once, seeds as nobody"

# A player.
mkdir "$work/player"
status=0
timeout 300 "$work/packfetch" --headless --verbose --quit-when-done --save-path "$work/player" \
  > "$work/player.out" 2> "$work/player.err" < /dev/null || status=$?
[ $status = 0 ] || fail "the player's download ended with $status" "$work/player.err" "$work/seeder.err"
check_payload player "$work/player/$payload"
grep -q "GET /$payload" "$work/nginx/access.log" || fail "the web seed was not asked" "$work/nginx/access.log"
grep -q "上傳:[0-9.]*[1-9][0-9.]*[kMG]B" "$work/seeder.out" || fail "the seeder sent nothing" "$work/seeder.out"
echo "player: downloaded the installer from the publisher's tracker, web seed and seeder to the right SHA-1"
