#!/bin/sh
# What a crash costs at the next start: the demo download runs (slowed down)
# past the first periodic resume save, is killed with SIGKILL, and the restart
# is timed until the torrent downloads again: once with the resume file the
# periodic save left, once without it (as before periodic saves), when the
# pieces on disk must be checked again. The download wrote to the installer
# after the save, so the resume file no longer vouches for it and the pieces
# are checked in either case; a crash while paused or seeding, which write
# nothing, keeps the quick restart. Runs in a private network namespace.
#
#   bench/restart-after-crash.sh   (builds first; about two minutes)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
SEEDER_OPTIONS=--max-overall-upload-limit=3M
export SEEDER_OPTIONS
. "$repo/bench/demo-swarm-isolated.sh"
resume="$work/download/Lumo_Demo_Installer.zip.resume"

# Starts the program and waits until the torrent is downloading; sets $pid and
# $elapsed (the seconds that took).
start_until_downloading() {
  from=$(date +%s.%N)
  "$work/packfetch" --headless --verbose --save-path "$work/download" > "$work/run.log" 2>&1 &
  pid=$!
  until grep -q "now state:downloading" "$work/run.log"; do sleep 0.02; done
  elapsed=$(awk -v from="$from" -v now="$(date +%s.%N)" 'BEGIN { printf "%.2f", now - from }')
}

start_until_downloading
until [ -f "$resume" ]; do sleep 0.5; done # the first periodic save, about a minute in
sleep 5
kill -KILL $pid; wait $pid || true

start_until_downloading
with_resume=$elapsed
checked_with_resume=$(grep -c "checking_files" "$work/run.log" || true)
kill -KILL $pid; wait $pid || true
rm "$resume"
start_until_downloading
without_resume=$elapsed
checked=$(grep -c "checking_files" "$work/run.log" || true)
kill -KILL $pid; wait $pid || true

echo "restart after a crash, until downloading again:"
echo "  with the periodic resume file:  ${with_resume} s (state changes to checking: $checked_with_resume)"
echo "  without a resume file:          ${without_resume} s (recheck of the pieces on disk: $checked state change(s) to checking)"
