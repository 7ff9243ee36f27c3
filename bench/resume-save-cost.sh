#!/bin/sh
# What a resume save costs now that the payload reaches the disk before the
# resume file that counts it: the demo download runs (slowed down, so that the
# periodic saves fall mid-download) past two periodic saves and is closed with
# SIGINT; strace times every flush the program asks of the disk: fdatasync of
# the payload (the flush of what was downloaded since the last save) and fsync
# of the resume and session state files. The flushes run on the resume
# writer's thread, not the window's. Runs in a private network namespace.
#
#   bench/resume-save-cost.sh [RATE]   (the seeder's upload limit, default 2M;
#                                       builds first; about two and a half minutes)
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
SEEDER_OPTIONS=--max-overall-upload-limit=${1:-2M}
export SEEDER_OPTIONS
. "$repo/bench/demo-swarm-isolated.sh"

strace -f -qq -y --seccomp-bpf -T -e trace=fdatasync,fsync -o "$work/flushes" \
  "$work/packfetch" --headless --verbose --save-path "$work/download" > "$work/run.log" 2>&1 &
pid=$!
sleep 130
pkill -INT -f "$work/packfetch" || true
wait $pid || true

echo "flushes in a 130 s download at ${1:-2M}/s and its close, seconds each:"
grep -F -e "$work/download/" -e "$work/download>" "$work/flushes" | awk '/sync\(/ { call = $0 ~ /fdatasync\(/ ? "fdatasync" : "fsync"
                 path = $0; sub(/^[^<]*</, "", path); sub(/>\).*/, "", path); n = split(path, parts, "/")
                 time = $NF; gsub(/[<>]/, "", time)
                 printf "  %-10s %-44s %s\n", call, parts[n], time }'
grep -c "save_resume_data_alert" "$work/run.log" | sed 's/^/resume saves while downloading: /'
