#!/bin/sh
# The publisher's downloaders: the program with TORRENT built in, as the
# Debian package, and as the Windows zip and installer (signed when
# PACKFETCH_SIGN_PKCS12 names the publisher's key, see scripts/sign-windows.sh),
# all in OUTDIR with their SHA-256 sums. The program's names and texts stay
# its own; only the torrent changes. The builds reuse what earlier builds left
# (the compiler cache, the cross-built Windows libraries, the build folders):
# after the first time only the torrent is built anew. The torrent is chosen
# for these builds alone: a plain scripts/package.sh or build-windows.sh
# afterwards, in the same folders, builds the demo torrent in again.
#
#   scripts/make-downloaders.sh TORRENT OUTDIR
set -eu
[ $# -eq 2 ] || { echo "usage: $0 TORRENT OUTDIR" >&2; exit 2; }
torrent=$(realpath "$1")
[ -f "$torrent" ] || { echo "make-downloaders: no torrent at $1" >&2; exit 2; }
mkdir -p "$2"
out=$(realpath "$2")
cd "$(dirname "$0")/.."

package=$(scripts/package.sh -DPACKFETCH_TORRENT="$torrent")
cp "$package" "$out/"
scripts/build-windows.sh -DPACKFETCH_TORRENT="$torrent" >&2
version=$(sed -n 's/^project(PackFetch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cp "dist/packfetch-$version-win64.zip" "dist/packfetch-$version-win64-setup.exe" "$out/"
(cd "$out" && sha256sum "$(basename "$package")" "packfetch-$version-win64.zip" \
  "packfetch-$version-win64-setup.exe" > SHA256SUMS)
echo "in $out:"
sed 's/^[0-9a-f]*  /  /' "$out/SHA256SUMS"
