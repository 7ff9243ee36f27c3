#!/bin/sh
# Regenerates the bundled demo torrent from the demo payload: a v1 torrent of
# one file with 8 MiB pieces and the demo's trackers and web seed on loopback
# (tools/make-torrent.py lists them; scripts/swarm.sh serves them).
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$repo/tools/make-demo-payload.sh" "$work/Lumo_Demo_Installer.zip"
"$repo/tools/make-torrent.py" v1 "$work/Lumo_Demo_Installer.zip" "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent"
sha1sum "$work/Lumo_Demo_Installer.zip" | cut -d' ' -f1 > "$repo/resources/demo/Lumo_Demo_Installer.zip.sha1"
