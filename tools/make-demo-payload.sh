#!/bin/sh
# Writes the demo payload to FILE: 320 MiB of an AES-128-CTR keystream under a
# fixed key, the same bytes on every machine. The demo torrent describes it.
# Does nothing when FILE already holds exactly those bytes.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 FILE" >&2; exit 2; }
out=$1
expected=$(cat "$(dirname "$0")/../resources/demo/Lumo_Demo_Installer.zip.sha1")
if [ -f "$out" ] && [ "$(sha1sum "$out" | cut -d' ' -f1)" = "$expected" ]; then
  exit 0
fi
echo "Generating the demo payload..."
mkdir -p "$(dirname "$out")"
head -c $((320 * 1024 * 1024)) /dev/zero \
  | openssl enc -aes-128-ctr -K 5061636b46657463682044656d6f2031 -iv 00000000000000000000000000000000 -nosalt > "$out.partial"
mv "$out.partial" "$out"
