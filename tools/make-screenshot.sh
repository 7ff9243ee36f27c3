#!/bin/sh
# Takes docs/screenshot.png: the real window, on Qt's offscreen platform,
# downloading the demo torrent from a local swarm in a private network
# namespace. The seeder is slowed down so that the picture catches the bar
# part-way.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
cmake --build build --target make-screenshot
tools/make-demo-payload.sh demo/payload/Lumo_Demo_Installer.zip

# A fixed folder, so the path box in the picture reads the same every time.
work=${TMPDIR:-/tmp}/packfetch-screenshot
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p docs "$work/Downloads"
chmod 755 "$work" # the tracker drops root and must reach its files in here
scripts/in-private-network.sh sh -c '
  set -e
  trap "scripts/swarm.sh stop $0/swarm" EXIT
  SEEDER_OPTIONS=--max-overall-upload-limit=24M \
    scripts/swarm.sh start "$0/swarm" resources/demo/Lumo_Demo_Installer.zip.torrent demo/payload
  QT_QPA_PLATFORM=offscreen build/tools/screenshot/make-screenshot "$0/Downloads" docs/screenshot.png 42
' "$work"
echo "docs/screenshot.png"
