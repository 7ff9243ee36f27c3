# Sourced by the end-to-end scripts: the demo files (demo-files.sh), the demo
# payload served by the local swarm, and a "download" folder to save into.
# Expects $repo and $program; stops and removes everything on exit.
# SEEDER_OPTIONS passes options to the seeder.
. "$repo/scripts/demo-files.sh"
trap '"$repo/scripts/swarm.sh" stop "$work/swarm"; rm -rf "$work"' EXIT
mkdir "$work/download"
"$repo/scripts/swarm.sh" start "$work/swarm" "$torrent" "$work/payload"

payload_is_complete() {
  [ "$(sha1sum "$work/download/$payload" 2>/dev/null | cut -d' ' -f1)" = "$expected_sha1" ]
}
