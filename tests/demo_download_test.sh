#!/bin/sh
# The main job end to end: the real program downloads the built-in demo torrent
# from the local swarm to a payload with the generator's SHA-1, then exits.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
. "$repo/tests/demo-swarm.sh"

timeout 300 "$work/packfetch" --headless --quit-when-done --save-path "$work/download"

payload_is_complete || { echo "the payload's SHA-1 is not $expected_sha1" >&2; exit 1; }
[ ! -e "$work/download_save.ini" ] || { echo "the settings file must be gone after completion" >&2; exit 1; }
echo "demo payload downloaded and verified"
