#!/bin/sh
# Regenerates the bundled demo torrent from the demo payload: one file, 8 MiB
# pieces, three tracker tiers on loopback port 6969 (one HTTP, two UDP) and a
# web seed on loopback port 8008 (scripts/swarm.sh webseed).
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$repo/tools/make-demo-payload.sh" "$work/Lumo_Demo_Installer.zip"
rm -f "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent"
mktorrent -l 23 \
  -a http://127.0.0.1:6969/announce \
  -a udp://127.0.0.1:6969/announce \
  -a udp://localhost:6969/announce \
  -w http://127.0.0.1:8008/ \
  -o "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent" "$work/Lumo_Demo_Installer.zip"
sha1sum "$work/Lumo_Demo_Installer.zip" | cut -d' ' -f1 > "$repo/resources/demo/Lumo_Demo_Installer.zip.sha1"
