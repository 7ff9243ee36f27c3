#!/usr/bin/python3
"""A libtorrent peer on loopback: a seeder tuned to serve fast leechers, or a
leecher that ends once it has the whole payload.

    libtorrent-peer.py TORRENT PAYLOAD_DIR ADDRESS PORT [--leech] [--connect HOST:FIRST-LAST]
                       [--upload-limit BYTES_PER_SECOND]

Binds to ADDRESS (IPv4 or IPv6) for listening and connecting out, speaks
TCP only, and every 2 s re-announces and connects to each port FIRST..LAST of
HOST, so that it finds a peer that no tracker names. A seeder runs until
SIGTERM; a leecher exits 0 once it seeds. A leecher prints how many pieces
it has every 2 s ("have N pieces"), and each piece that failed its hash
("hash failed: piece N").
"""
import argparse
import signal
import time

import libtorrent as lt


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("torrent")
    parser.add_argument("payload_dir")
    parser.add_argument("address")
    parser.add_argument("port", type=int)
    parser.add_argument("--leech", action="store_true")
    parser.add_argument("--connect", action="append", default=[], metavar="HOST:FIRST-LAST")
    parser.add_argument("--upload-limit", type=int, default=0)
    args = parser.parse_args()

    ipv6 = ":" in args.address
    settings = {
        "listen_interfaces": f"[{args.address}]:{args.port}" if ipv6 else f"{args.address}:{args.port}",
        # Binding outgoing connections to ::1 makes them fail; an IPv6 peer
        # here reaches only ::1 anyway, and announces only where it listens.
        "outgoing_interfaces": "" if ipv6 else args.address,
        "enable_dht": False,
        "enable_lsd": False,
        "enable_upnp": False,
        "enable_natpmp": False,
        "enable_incoming_utp": False,
        "enable_outgoing_utp": False,
        "alert_mask": lt.alert.category_t.status_notification if args.leech else 0,
        # Keep the socket full: large send buffers and disk reads ahead of it.
        "send_buffer_watermark": 16 * 1024 * 1024,
        "send_buffer_low_watermark": 4 * 1024 * 1024,
        "send_buffer_watermark_factor": 200,
        "max_queued_disk_bytes": 64 * 1024 * 1024,
        "aio_threads": 4,
        "unchoke_slots_limit": -1,
        # Else the peer list keeps one port per address, and --connect tries only the last.
        "allow_multiple_connections_per_ip": True,
    }
    session = lt.session(settings)
    params = lt.add_torrent_params()
    params.ti = lt.torrent_info(args.torrent)
    params.save_path = args.payload_dir
    if not args.leech:
        params.flags |= lt.torrent_flags.seed_mode
    handle = session.add_torrent(params)
    # The torrent's own limit: the session's would spare peers on the local
    # network, which every peer here is.
    handle.set_upload_limit(args.upload_limit)

    peers = []
    for target in args.connect:
        host, ports = target.rsplit(":", 1)
        first, last = (int(port) for port in ports.split("-"))
        peers += [(host.strip("[]"), port) for port in range(first, last + 1)]

    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    while running:
        if args.leech:
            for alert in session.pop_alerts():
                if isinstance(alert, lt.hash_failed_alert):
                    print(f"hash failed: piece {alert.piece_index}", flush=True)
            status = handle.status()
            print(f"have {status.num_pieces} pieces", flush=True)
            if status.is_seeding:
                return
        handle.force_reannounce(0, -1, lt.reannounce_flags_t.ignore_min_interval)
        for peer in peers:
            handle.connect_peer(peer)
        time.sleep(2)


if __name__ == "__main__":
    main()
