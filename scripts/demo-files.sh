# Sourced by the end-to-end scripts: a fresh work folder ($work) holding a copy
# of the program ($work/packfetch) and the demo payload ($work/payload), the
# demo torrent ($torrent), the payload's file name ($payload) and SHA-1
# ($expected_sha1), and the helpers fail and check_payload. Expects $repo and
# $program; the caller removes $work on exit.
work=$(mktemp -d)
chmod 755 "$work" # servers that drop root (the tracker, nginx's worker) must reach their files in here
torrent="$repo/resources/demo/Lumo_Demo_Installer.zip.torrent"
payload=Lumo_Demo_Installer.zip
mkdir "$work/payload"
"$repo/tools/make-demo-payload.sh" "$work/payload/$payload"
cp "$program" "$work/packfetch"
expected_sha1=$(cat "$repo/resources/demo/$payload.sha1")

# Says what failed, shows the logs named after it, and ends the script.
fail() { # MESSAGE [LOG...]
  echo "$1" >&2
  shift
  for log in "$@"; do [ ! -f "$log" ] || cat "$log" >&2; done
  exit 1
}

check_payload() { # NAME FILE
  actual=$(sha1sum "$2" | cut -d' ' -f1)
  [ "$actual" = "$expected_sha1" ] || fail "$1: payload SHA-1 $actual, expected $expected_sha1"
}
