#!/bin/sh
# Compares the ways libtorrent can reach the payload on disk (PACKFETCH_DISK_IO):
# each choice serves 20 leechers (bench/serve-leechers.sh, ROUNDS rounds, the
# choices alternating), then downloads 1 GiB, restarts with resume data and
# after a full recheck (bench/compare-clients.py --disk-io, ours only).
#
#   bench/disk-access.sh [ROUNDS] [CHOICES]   (default 5, "mmap pwrite pread posix")
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
choices=${2:-mmap pwrite pread posix}
cache=${PACKFETCH_BENCH_DIR:-/var/tmp/packfetch-bench}
build=$repo/build-diskio
mkdir -p "$cache"

# One build folder with the demo torrent, reconfigured per choice: each
# rebuilds only the disk access and the link.
for choice in $choices; do
  PACKFETCH_BUILD_DIR=$build PACKFETCH_BUILD_TARGET=packfetch \
    "$repo/scripts/build.sh" "-DPACKFETCH_DISK_IO=$choice" > /dev/null
  cp "$build/qt/packfetch" "$cache/packfetch-demo-$choice"
done

round=1
while [ "$round" -le "$rounds" ]; do
  for choice in $choices; do
    echo "## serving 20 leechers, round $round: $choice"
    PACKFETCH_PROGRAM=$cache/packfetch-demo-$choice "$repo/bench/serve-leechers.sh" 20
  done
  round=$((round + 1))
done

"$repo/bench/compare-clients.py" --rounds "$rounds" --ours-only --idle-seconds 10 \
  --disk-io "$(echo $choices | tr ' ' ',')"
