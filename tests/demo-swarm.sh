# Sourced by the end-to-end scripts: a fresh work folder with a copy of the
# program, the demo payload served by the local swarm, and a "download" folder
# to save into. Expects $repo and $program; sets $work; stops and removes
# everything on exit. SEEDER_OPTIONS passes options to the seeder.
work=$(mktemp -d)
trap '"$repo/scripts/swarm.sh" stop "$work/swarm"; rm -rf "$work"' EXIT
chmod 755 "$work" # the tracker drops root and must reach its files in here

mkdir "$work/payload" "$work/download"
"$repo/tools/make-demo-payload.sh" "$work/payload/Lumo_Demo_Installer.zip"
"$repo/scripts/swarm.sh" start "$work/swarm" "$repo/resources/demo/Lumo_Demo_Installer.zip.torrent" "$work/payload"
cp "$program" "$work/packfetch"
expected_sha1=$(cat "$repo/resources/demo/Lumo_Demo_Installer.zip.sha1")

payload_is_complete() {
  [ "$(sha1sum "$work/download/Lumo_Demo_Installer.zip" 2>/dev/null | cut -d' ' -f1)" = "$expected_sha1" ]
}
