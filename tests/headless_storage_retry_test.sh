#!/bin/sh
# In the terminal a storage error is retried by the program itself: on a save
# folder that cannot be written it says why and that it retries; stopped there,
# --quit-when-done exits 3 (not complete); made writable, the next retry
# carries the download through and it exits 0. The folder is a tmpfs in a
# private mount namespace, mounted read-only; run as root.
#
#   headless_storage_retry_test.sh PACKFETCH
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$1
. "$repo/scripts/demo-swarm.sh"
disk="$work/disk"
mkdir "$disk"

unshare -m sh -eu -c '
  work=$1 disk=$2
  mount -t tmpfs -o size=512m tmpfs "$disk"
  mkdir "$disk/download"
  mount -o remount,ro "$disk"

  # Waits for TEXT in the log of the run in the background, at most 2 minutes.
  wait_for() {
    tries=0
    until grep -q "$1" "$work/run.log"; do
      tries=$((tries + 1))
      kill -0 $pid 2>/dev/null && [ $tries -le 1200 ] || { echo "no \"$1\" in:" >&2; cat "$work/run.log" >&2; exit 1; }
      sleep 0.1
    done
  }
  run() {
    "$work/packfetch" --headless --quit-when-done --save-path "$disk/download" > "$work/run.log" 2>&1 &
    pid=$!
    wait_for "每 30 秒自動重試"
  }

  run
  grep -q "存檔錯誤：.*Read-only file system" "$work/run.log" || { cat "$work/run.log" >&2; exit 1; }
  kill -INT $pid
  status=0; wait $pid || status=$?
  [ $status -eq 3 ] || { echo "stopped before completion, it exited $status, not 3" >&2; exit 1; }

  run
  mount -o remount,rw "$disk"
  status=0; timeout 300 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.2; done" || status=$?
  wait $pid || status=$?
  [ $status -eq 0 ] || { echo "after the folder was mended it exited $status" >&2; cat "$work/run.log" >&2; exit 1; }
  sha1sum "$disk/download/Lumo_Demo_Installer.zip" | cut -d" " -f1 > "$work/sha1"
' sh "$work" "$disk"
[ "$(cat "$work/sha1")" = "$expected_sha1" ] || fail "the payload's SHA-1 is not $expected_sha1"
echo "a storage error was retried by the program itself, and --quit-when-done told the outcome"
