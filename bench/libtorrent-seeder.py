#!/usr/bin/python3
"""A libtorrent seeder tuned to serve one fast leecher on loopback.

    libtorrent-seeder.py TORRENT PAYLOAD_DIR ADDRESS PORT

Binds to ADDRESS for both listening and connecting out, speaks TCP only, and
re-announces every few seconds so that it learns of a new leecher quickly.
Runs until SIGTERM.
"""
import signal
import sys
import time

import libtorrent as lt


def main():
    torrent, payload_dir, address, port = sys.argv[1:5]
    settings = {
        "listen_interfaces": f"{address}:{port}",
        "outgoing_interfaces": address,
        "enable_dht": False,
        "enable_lsd": False,
        "enable_upnp": False,
        "enable_natpmp": False,
        "enable_incoming_utp": False,
        "enable_outgoing_utp": False,
        "alert_mask": 0,
        # Keep the socket full: large send buffers and disk reads ahead of it.
        "send_buffer_watermark": 16 * 1024 * 1024,
        "send_buffer_low_watermark": 4 * 1024 * 1024,
        "send_buffer_watermark_factor": 200,
        "max_queued_disk_bytes": 64 * 1024 * 1024,
        "aio_threads": 4,
        "unchoke_slots_limit": -1,
    }
    session = lt.session(settings)
    params = lt.add_torrent_params()
    params.ti = lt.torrent_info(torrent)
    params.save_path = payload_dir
    params.flags |= lt.torrent_flags.seed_mode
    handle = session.add_torrent(params)

    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    while running:
        handle.force_reannounce(0, -1, lt.reannounce_flags_t.ignore_min_interval)
        time.sleep(2)


if __name__ == "__main__":
    main()
