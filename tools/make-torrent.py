#!/usr/bin/python3
"""Makes a torrent of the demo payload (or any one file) in one of the three
kinds BitTorrent now has, with the demo's trackers (one HTTP and two UDP tiers
on loopback port 6969) and web seed (loopback port 8008), ready to be built in
with -DPACKFETCH_TORRENT=OUTPUT. tools/make-demo-torrent.sh makes the bundled
v1 demo torrent with it.

    make-torrent.py v1|hybrid|v2 PAYLOAD OUTPUT
"""
import os
import sys

import libtorrent as lt

TRACKERS = ["http://127.0.0.1:6969/announce", "udp://127.0.0.1:6969/announce", "udp://localhost:6969/announce"]
WEB_SEED = "http://127.0.0.1:8008/"
PIECE_SIZE = 8 << 20
KIND_FLAGS = {"v1": lt.create_torrent.v1_only, "hybrid": 0, "v2": lt.create_torrent.v2_only}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in KIND_FLAGS:
        sys.exit(__doc__)
    kind, payload, output = sys.argv[1:]
    files = lt.file_storage()
    lt.add_files(files, payload)
    torrent = lt.create_torrent(files, PIECE_SIZE, KIND_FLAGS[kind])
    for tier, tracker in enumerate(TRACKERS):
        torrent.add_tracker(tracker, tier)
    torrent.add_url_seed(WEB_SEED)
    lt.set_piece_hashes(torrent, os.path.dirname(os.path.abspath(payload)))
    with open(output, "wb") as out:
        out.write(lt.bencode(torrent.generate()))


if __name__ == "__main__":
    main()
