#!/usr/bin/python3
"""The cost of the poll loop's status query with and without libtorrent's
accurate download counters (which count the blocks of pieces in flight),
measured while a download runs: the demo payload (320 MiB, 8 MiB pieces, as
the product's torrent) from a libtorrent seeder on loopback, in a private
network namespace. Both kinds of query alternate in batches during the same
downloads; the difference is what the counters cost a pass.

    bench/status-query-cost.py [ROUNDS]   (default 3 downloads)
"""
import os
import statistics
import sys
import tempfile
import time

import libtorrent as lt

from benchlib import REPO, CACHE, log, machine, reexec_isolated, run

PAYLOAD = CACHE / "demo" / "seed" / "Lumo_Demo_Installer.zip"
TORRENT = REPO / "resources/demo/Lumo_Demo_Installer.zip.torrent"
BATCH = 20


def session(address):
    return lt.session({
        "listen_interfaces": f"{address}:6881",
        "outgoing_interfaces": address,
        "enable_dht": False, "enable_lsd": False, "enable_upnp": False, "enable_natpmp": False,
        "enable_incoming_utp": False, "enable_outgoing_utp": False,
        "alert_mask": 0,
    })


def add(ses, save_path, seed):
    params = lt.add_torrent_params()
    params.ti = lt.torrent_info(str(TORRENT))
    params.save_path = str(save_path)
    if seed:
        params.flags |= lt.torrent_flags.seed_mode
    return ses.add_torrent(params)


def per_call_microseconds(handle, flags):
    start = time.perf_counter_ns()
    for _ in range(BATCH):
        handle.status(flags)
    return (time.perf_counter_ns() - start) / BATCH / 1000


def main():
    if os.environ.get("PACKFETCH_ISOLATED") != "1":
        reexec_isolated(__file__, sys.argv[1:])
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    run(str(REPO / "tools/make-demo-payload.sh"), str(PAYLOAD))
    seeder = session("127.0.0.2")
    add(seeder, PAYLOAD.parent, seed=True)

    plain, accurate = [], []
    for round_number in range(rounds):
        with tempfile.TemporaryDirectory() as folder:
            leecher = session("127.0.0.3")
            handle = add(leecher, folder, seed=False)
            handle.connect_peer(("127.0.0.2", 6881))
            while not handle.status().is_seeding:
                plain.append(per_call_microseconds(handle, 0))
                accurate.append(per_call_microseconds(handle, lt.torrent_handle.query_accurate_download_counters))
            del leecher
        log(f"download {round_number + 1} of {rounds}: {len(plain)} batches of each kind")

    plain_median, accurate_median = statistics.median(plain), statistics.median(accurate)
    print(f"status query while downloading, median of {len(plain)} batches of {BATCH} calls "
          f"(Python bindings, {machine()}):")
    print(f"  without accurate counters: {plain_median:.1f} µs per call")
    print(f"  with accurate counters:    {accurate_median:.1f} µs per call")
    print(f"  cost of the counters: {accurate_median - plain_median:+.1f} µs per pass, "
          f"{(accurate_median - plain_median) * 10 / 1000:+.3f} ms per second at 10 passes a second")


if __name__ == "__main__":
    main()
