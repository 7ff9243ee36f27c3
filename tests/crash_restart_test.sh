#!/bin/sh
# Crash and restart: the real program downloads the demo torrent and is killed
# with SIGKILL at random moments (start-up, checking, downloading, and every
# fourth round during the way out, right after a SIGINT), then started again.
# After every round each of our files (resume, session state, settings) must
# be whole, and the program must not have failed on its own; at the end the
# payload must be complete and correct, and no temporary file of the atomic
# writer that a kill left may remain: each start removes them.
#
#   crash_restart_test.sh PACKFETCH STATE_FILE_CHECK [ROUNDS]
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1 check=$2 rounds=${3:-20}
SEEDER_OPTIONS=--max-overall-upload-limit=12M
export SEEDER_OPTIONS
. "$repo/scripts/demo-swarm.sh"

fail() { echo "round $round: $*" >&2; cat "$work/round.log" >&2; exit 1; }
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

resume="$work/download/Lumo_Demo_Installer.zip.resume"
temporaries() { find "$work/download" -name 'Lumo_Demo_Installer.zip.resume.??????' -o -name 'download.ses_state.??????'; }
rounds_leaving_temporaries=0
round=1
while [ $round -le $rounds ]; do
  had_resume=no
  [ -f "$resume" ] && had_resume=yes
  "$work/packfetch" --headless --verbose --quit-when-done --save-path "$work/download" > "$work/round.log" 2>&1 &
  pid=$!
  sleep "$(seconds "$(shuf -i 0-2500 -n 1)")"
  interrupted=no
  if [ $((round % 4)) -eq 0 ]; then
    kill -INT $pid 2>/dev/null || true
    interrupted=yes
    sleep "$(seconds "$(shuf -i 0-300 -n 1)")"
  fi
  kill -KILL $pid 2>/dev/null || true
  status=0
  wait $pid || status=$?
  # 3: stopped by our SIGINT before the download was complete.
  [ $status -eq 0 ] || [ $status -eq 137 ] || { [ $status -eq 3 ] && [ $interrupted = yes ]; } \
    || fail "the program exited with status $status"
  if [ $had_resume = yes ] && grep -q "(402)" "$work/round.log"; then
    fail "the resume file left by the previous round could not be used"
  fi
  "$check" "$work/download" Lumo_Demo_Installer.zip "$work/download_save.ini" || fail "a state file is damaged"
  [ -z "$(temporaries)" ] || rounds_leaving_temporaries=$((rounds_leaving_temporaries + 1))
  echo "round $round: exit $status, last output: $(tail -n 1 "$work/round.log" | cut -c 1-70)"
  round=$((round + 1))
done

timeout 300 "$work/packfetch" --headless --quit-when-done --save-path "$work/download" > "$work/round.log" 2>&1 \
  || fail "the last run did not finish"
payload_is_complete || fail "the payload's SHA-1 is not $expected_sha1"
[ -z "$(temporaries)" ] || fail "temporary files left: $(temporaries)"
echo "crash-restart: $rounds rounds killed with SIGKILL, every file whole, payload complete and correct;" \
  "$rounds_leaving_temporaries rounds left temporaries, removed by the next start"
