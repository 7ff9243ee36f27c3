#!/bin/sh
# Regenerates the bundled demo torrent from the demo payload: a v1 torrent of
# one file with 8 MiB pieces and the demo's trackers (one HTTP and two UDP
# tiers) and web seed on loopback, which scripts/swarm.sh serves.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$repo/tools/make-demo-payload.sh" "$work/Lumo_Demo_Installer.zip"
"$repo/tools/make-torrent.py" --kind v1 --piece-size 8388608 --tracker http://127.0.0.1:6969/announce \
  --tracker udp://127.0.0.1:6969/announce --tracker udp://localhost:6969/announce --web-seed http://127.0.0.1:8008/ \
  "$work/Lumo_Demo_Installer.zip" "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent"
sha1sum "$work/Lumo_Demo_Installer.zip" | cut -d' ' -f1 > "$repo/resources/demo/Lumo_Demo_Installer.zip.sha1"
