#!/bin/sh
# The publisher's first two steps on a game installer of several files in a
# folder with a Chinese name: make-torrent.py makes a hybrid torrent with a
# piece size for its size, and refuses what players' clients would choke on;
# check-torrent.py finds the web seed (nginx) and the tracker (opentracker)
# answering, then finds the fault when the web seed serves a wrong file and
# when the tracker refuses the torrent. Run it in a private network namespace.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap '"$repo/scripts/swarm.sh" stop "$work/swarm"; rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $1" >&2; [ $# -lt 2 ] || cat "$2" >&2; exit 1; }
make_torrent() { "$repo/tools/make-torrent.py" "$@"; }
check_torrent() { "$repo/tools/check-torrent.py" --timeout 5 "$@"; }
random_file() { head -c "$2" /dev/urandom > "$1"; }

installer="$work/served/遊戲 安裝檔"
mkdir -p "$installer/資料"
random_file "$installer/setup.exe" $((3 << 20))
random_file "$installer/資料/data.bin" $((5 << 20))
echo "Lumo" > "$installer/readme.txt"
trackers="--tracker http://127.0.0.1:6969/announce --tracker udp://127.0.0.1:6969/announce"

# --- Making the torrent --------------------------------------------------------
make_torrent $trackers --web-seed http://127.0.0.1:8008/ "$installer" "$work/installer.torrent" > "$work/made.log" \
  || fail "the torrent was not made" "$work/made.log"
/usr/bin/python3 - "$work/installer.torrent" <<'PY' || fail "the torrent is not what was asked for"
import sys
import libtorrent as lt
info = lt.torrent_info(sys.argv[1])
assert info.name() == "遊戲 安裝檔", info.name()
assert info.info_hashes().has_v1() and info.info_hashes().has_v2(), "not hybrid"
assert info.piece_length() == 256 * 1024, info.piece_length()  # the least: 8 MiB gives 32 pieces
assert [t.url for t in info.trackers()] == ["http://127.0.0.1:6969/announce", "udp://127.0.0.1:6969/announce"]
assert [w["url"] for w in info.web_seeds()] == ["http://127.0.0.1:8008/"]
assert b"creation date" not in lt.bdecode(open(sys.argv[1], "rb").read())
PY
echo "make-torrent: a hybrid torrent of 3 files, 256 KiB pieces, two tracker tiers, the web seed"

refused() { # WHAT EXPECTED-TEXT MAKE-TORRENT-ARGUMENTS...
  what=$1 expected=$2
  shift 2
  if make_torrent "$@" "$work/refused.torrent" > "$work/refused.log" 2>&1; then
    fail "$what was not refused"
  fi
  grep -q "$expected" "$work/refused.log" || fail "$what: the refusal does not say $expected" "$work/refused.log"
  [ ! -e "$work/refused.torrent" ] || fail "$what: a torrent was written all the same"
}
refused "a folder's web seed without a final /" 'must end in "/"' --web-seed http://127.0.0.1:8008 "$installer"
refused "a web seed that is not http" "not an http or https URL" --web-seed ftp://127.0.0.1/ "$installer"
mkdir "$work/empty"
refused "an empty folder" "no files with content" "$work/empty"
mkdir "$work/odd"
echo x > "$work/odd/a:b.txt"
refused "a name Windows cannot hold" "cannot be a file's name on Windows" "$work/odd"
echo "make-torrent: refused a bad web seed URL, an empty folder and a name Windows cannot hold"

# --- Checking it before the release -------------------------------------------
"$repo/scripts/swarm.sh" tracker "$work/swarm" "$work/installer.torrent"
"$repo/scripts/swarm.sh" webseed "$work/swarm" "$work/served"
check_torrent "$work/installer.torrent" > "$work/check.log" 2>&1 || fail "a sound release was faulted" "$work/check.log"
grep -q "^everything answers as the torrent says" "$work/check.log" || fail "no verdict" "$work/check.log"
[ "$(grep -c "^  ok    tracker" "$work/check.log")" = 4 ] \
  || fail "both trackers must answer for both info-hashes" "$work/check.log"
echo "check-torrent: the web seed's files and pieces, both trackers for both info-hashes"

# The web seed serves a file of the right size with other bytes in it.
cp "$installer/資料/data.bin" "$work/data.bin"
random_file "$installer/資料/data.bin" $((5 << 20))
status=0
check_torrent --samples 32 "$work/installer.torrent" > "$work/check.log" 2>&1 || status=$?
[ $status = 1 ] || fail "a wrong file on the web seed gave exit status $status" "$work/check.log"
grep -q "FAULT web seed http://127.0.0.1:8008/: piece [0-9]*: the bytes served are not the torrent's" \
  "$work/check.log" || fail "the wrong file's pieces were not named" "$work/check.log"
mv "$work/data.bin" "$installer/資料/data.bin"

# A tracker that does not know the torrent (it serves another one). Debian's
# opentracker holds its whitelist against announces over HTTP alone.
mkdir "$work/other"
echo "another game" > "$work/other/setup.exe"
make_torrent $trackers "$work/other" "$work/unknown.torrent" > /dev/null
status=0
check_torrent "$work/unknown.torrent" > "$work/check.log" 2>&1 || status=$?
[ $status = 1 ] || fail "a refusing tracker gave exit status $status" "$work/check.log"
grep -q "FAULT tracker http://127.0.0.1:6969/announce: the v1 info-hash: refused: Requested download is not authorized" \
  "$work/check.log" || fail "the tracker's refusal was not reported" "$work/check.log"
echo "check-torrent: found a wrong file on the web seed and a tracker that refuses the torrent"
