#!/usr/bin/python3
"""A leecher on libtorrent at its defaults, as the anchor the benchmarks hold
our program against: it downloads TORRENT into FOLDER, prints "complete" once
it seeds, and seeds until stopped. --tcp-only makes it a program that speaks
no uTP, as older clients and some others are.

    plain-libtorrent.py TORRENT FOLDER [--tcp-only]
"""
import signal
import sys
import time

import libtorrent as lt


def main():
    torrent, folder = sys.argv[1:3]
    session = lt.session()
    if "--tcp-only" in sys.argv[3:]:
        session.apply_settings({"enable_outgoing_utp": False, "enable_incoming_utp": False})
    params = lt.add_torrent_params()
    params.ti = lt.torrent_info(torrent)
    params.save_path = folder
    handle = session.add_torrent(params)
    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    complete = False
    while running:
        if not complete and handle.status().is_seeding:
            complete = True
            print("complete", flush=True)
        time.sleep(0.5)


if __name__ == "__main__":
    main()
