#!/bin/sh
# The main job: installs what is missing, builds, and downloads the built-in
# demo torrent from a local swarm (tracker and seeder on loopback, in a private
# network namespace) into demo/download. With a display the program opens its
# window (press "開始"); without one, or with --headless, it runs in the
# terminal. It seeds once the download is complete: close the window or press
# Ctrl-C to finish. Extra arguments go to packfetch.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The program alone: the tests' targets are built when the tests run.
PACKFETCH_BUILD_TARGET=packfetch scripts/build.sh

torrent=resources/demo/Lumo_Demo_Installer.zip.torrent
payload=demo/payload/Lumo_Demo_Installer.zip
expected=$(cat resources/demo/Lumo_Demo_Installer.zip.sha1)
tools/make-demo-payload.sh "$payload"

mkdir -p demo/download
# Ctrl-C is for the program, which saves its progress and exits (the window
# closes); the scripts carry on to stop the swarm and report.
trap : INT
scripts/in-private-network.sh sh -c '
  trap : INT
  trap "scripts/swarm.sh stop demo/swarm" EXIT
  scripts/swarm.sh start demo/swarm "$0" demo/payload || exit 1
  build/qt/packfetch --save-path "$PWD/demo/download" "$@"
' "$torrent" "$@"

if [ "$(sha1sum demo/download/Lumo_Demo_Installer.zip 2>/dev/null | cut -d' ' -f1)" = "$expected" ]; then
  echo "demo/download/Lumo_Demo_Installer.zip is complete and correct (SHA-1 $expected)."
else
  echo "demo/download/Lumo_Demo_Installer.zip is not complete yet; run again to continue."
fi
