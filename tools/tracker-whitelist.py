#!/usr/bin/python3
"""Prints the info-hashes peers announce TORRENT under, one per line in hex,
for opentracker's whitelist (-w FILE): the v1 hash, and the v2 hash cut to 20
bytes, as far as the torrent has them. A tracker that knows only one of them
refuses the players' clients that announce the other.

    tracker-whitelist.py TORRENT >> WHITELIST
"""
import sys

import libtorrent as lt

from torrentlib import announced_hashes

if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for _, info_hash in announced_hashes(lt.torrent_info(sys.argv[1])):
        print(info_hash.hex())
