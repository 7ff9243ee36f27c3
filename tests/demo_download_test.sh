#!/bin/sh
# The main job end to end: the real program downloads the built-in demo torrent
# from the local swarm to a payload with the generator's SHA-1, then exits.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
work=$(mktemp -d)
trap '"$repo/scripts/swarm.sh" stop "$work/swarm"; rm -rf "$work"' EXIT
chmod 755 "$work"

mkdir "$work/payload" "$work/download"
"$repo/tools/make-demo-payload.sh" "$work/payload/Lumo_Demo_Installer.zip"
"$repo/scripts/swarm.sh" start "$work/swarm" "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent" "$work/payload"
cp "$program" "$work/packfetch"
timeout 300 "$work/packfetch" --headless --quit-when-done --save-path "$work/download"

expected=$(cat "$repo/resources/demo/Lumo_Demo_Installer.zip.sha1")
actual=$(sha1sum "$work/download/Lumo_Demo_Installer.zip" | cut -d' ' -f1)
[ "$actual" = "$expected" ] || { echo "payload SHA-1 $actual, expected $expected" >&2; exit 1; }
[ ! -e "$work/download_save.ini" ] || { echo "the settings file must be gone after completion" >&2; exit 1; }
echo "demo payload downloaded and verified"
