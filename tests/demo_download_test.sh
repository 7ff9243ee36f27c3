#!/bin/sh
# The main job end to end: the real program downloads the built-in demo torrent
# from the local swarm to a payload with the generator's SHA-1, opens the
# folder (a stand-in xdg-open records what it was given), then exits. Its output
# goes to a reader that stops after 200 bytes: a closed output must not end
# the program.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
. "$repo/scripts/demo-swarm.sh"

mkdir "$work/bin"
cat > "$work/bin/xdg-open" <<'STANDIN'
#!/bin/sh
# Records the folder it is asked to open and every descriptor it inherited.
{ echo "folder $1"; for fd in /proc/$$/fd/*; do echo "fd ${fd##*/} $(readlink "$fd")"; done; } > "$XDG_OPEN_RECORD.partial"
mv "$XDG_OPEN_RECORD.partial" "$XDG_OPEN_RECORD"
STANDIN
chmod +x "$work/bin/xdg-open"
record="$work/xdg-open.record"

{
  status=0
  PATH="$work/bin:$PATH" XDG_OPEN_RECORD="$record" \
    timeout 300 "$work/packfetch" --headless --open-folder --quit-when-done --save-path "$work/download" || status=$?
  echo $status > "$work/status"
} | head -c 200 > /dev/null
[ "$(cat "$work/status")" = 0 ] || fail "the program exited with status $(cat "$work/status") once its output was closed"

payload_is_complete || fail "the payload's SHA-1 is not $expected_sha1"
[ ! -e "$work/download_save.ini" ] || fail "the settings file must be gone after completion"

tries=0
until [ -f "$record" ]; do
  tries=$((tries + 1))
  [ $tries -le 300 ] || fail "xdg-open was not started"
  sleep 0.1
done
grep -qx "folder $work/download" "$record" || fail "xdg-open was not asked for the save folder" "$record"
# None of our sockets (the listen port, the peers) or payload files may reach it.
! grep '^fd ' "$record" | grep -E "socket:|$work/download" || fail "xdg-open inherited our sockets or files" "$record"
echo "demo payload downloaded and verified with its output closed early; the folder opened with no descriptor of ours"
