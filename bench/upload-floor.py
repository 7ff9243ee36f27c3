#!/usr/bin/python3
"""How low an upload limit may go before the peers' tit-for-tat starves our
download: our program joins a swarm of leechers that each upload what a home
line does and unchoke, as BitTorrent clients do, the few peers that give them
the most (libtorrent's fixed slots, 4 of them, and an optimistic one), beside
one seeder with a home line's upload. For each upload limit of ours, a fresh
swarm: the leechers download for a while, then ours joins and its download
rate is measured once it has settled. Ours is built without its floor for the
upload limit, so that the limits below it are measured too.

    bench/upload-floor.py [--limits 0,5,10,20,50,100,200] [--leechers 6] [--line KB] [--seconds 60]

LIMITS and LINE in kB/s (0: no limit). Runs in a private network namespace
(loopback only); the peers are libtorrent sessions of this script's own, each
on an address of its own in 127.0.0.0/8. The report is Markdown on standard
output.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

import libtorrent as lt

from benchlib import CACHE, REPO, Payload, log, machine, reexec_isolated, wait_or_kill, wait_until

PAYLOAD = Payload("Lumo_Floor_Installer.zip", 128 * 1024 * 1024, "466c6f6f72205061636b466574636831", 18,
                  ["http://127.0.0.1:6969/announce"], "build-floor")
SEEDER_ADDRESS = "127.0.0.2"
UNITS = {"kB": 1e3, "MB": 1e6, "GB": 1e9}


def peer_session(address, upload_limit):
    """A libtorrent peer with a home line's upload: its limit holds for peers on
    loopback too, and it unchokes four peers and an optimistic one, however
    near they are."""
    session = lt.session({
        "listen_interfaces": f"{address}:6881", "outgoing_interfaces": address,
        "enable_dht": False, "enable_lsd": False, "enable_upnp": False, "enable_natpmp": False,
        "enable_incoming_utp": False, "enable_outgoing_utp": False, "alert_mask": 0,
        "upload_rate_limit": upload_limit, "unchoke_slots_limit": 4,
        "choking_algorithm": lt.choking_algorithm_t.fixed_slots_choker,
    })
    local = session.get_peer_class(lt.session.local_peer_class_id)
    local["ignore_unchoke_slots"] = False
    local["upload_limit"] = upload_limit
    session.set_peer_class(lt.session.local_peer_class_id, local)
    return session


def add(session, folder, seed):
    params = lt.add_torrent_params()
    params.ti = lt.torrent_info(str(PAYLOAD.torrent))
    params.save_path = str(folder)
    if seed:
        params.flags |= lt.torrent_flags.seed_mode
    return session.add_torrent(params)


def downloaded_bytes(line):
    found = re.search(r"大小:([0-9.]+)(kB|MB|GB) /", line)
    return float(found.group(1)) * UNITS[found.group(2)] if found else None


def measure(limit_kb, args, work):
    """Our download rate in a fresh swarm with our upload limited to LIMIT_KB kB/s."""
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    line = args.line * 1000
    seeder = peer_session(SEEDER_ADDRESS, line)
    add(seeder, PAYLOAD.path.parent, seed=True)
    leechers = []
    for number in range(args.leechers):
        session = peer_session(f"127.0.0.{10 + number}", line)
        leechers.append((session, add(session, work / f"leecher{number}", seed=False)))
    # The leechers trade among themselves until each holds a part of the payload.
    wait_until(lambda: all(handle.status().progress > 0.08 for _, handle in leechers), "the leechers' start", 600)

    ours = work / "ours"
    ours.mkdir()
    status = open(work / "ours.log", "w+")
    program = subprocess.Popen([str(args.program), "--headless", "--save-path", str(ours),
                                "--upload-limit", str(limit_kb)], stdout=status, stderr=subprocess.STDOUT)
    time.sleep(args.settle)  # TCP, the choker's rounds and the optimistic unchoke settle
    status.seek(0)
    start = [downloaded_bytes(text) for text in status if downloaded_bytes(text) is not None]
    started = time.monotonic()
    time.sleep(args.seconds)
    status.seek(0)
    end = [downloaded_bytes(text) for text in status if downloaded_bytes(text) is not None]
    elapsed = time.monotonic() - started
    program.terminate()
    wait_or_kill(program)
    leecher_rates = [handle.status().download_payload_rate for _, handle in leechers]
    rate = (end[-1] - start[-1]) / elapsed if start and end else 0.0
    return rate, sum(leecher_rates) / len(leecher_rates)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--limits", default="0,5,10,20,50,100,200")
    parser.add_argument("--leechers", type=int, default=6)
    parser.add_argument("--line", type=int, default=400, help="each peer's upload, kB/s")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--settle", type=int, default=20)
    args = parser.parse_args()
    if os.environ.get("PACKFETCH_ISOLATED") != "1":
        reexec_isolated(__file__, sys.argv[1:])
    PAYLOAD.prepare()
    # Our program without its floor, so that the limits below it are measured too.
    args.program = PAYLOAD.build_variant(CACHE / "packfetch-no-upload-floor", "PACKFETCH_UPLOAD_LIMIT_FLOOR", 0)
    tracker = CACHE / "floor-tracker"
    subprocess.run([str(REPO / "scripts/swarm.sh"), "tracker", str(tracker), str(PAYLOAD.torrent)], check=True)
    rows = []
    try:
        for limit in (int(value) for value in args.limits.split(",")):
            log(f"upload limit {limit} kB/s")
            rate, leechers = measure(limit, args, CACHE / "floor-run")
            log(f"  ours {rate / 1000:.0f} kB/s, a leecher {leechers / 1000:.0f} kB/s")
            rows.append((limit, rate, leechers))
    finally:
        subprocess.run([str(REPO / "scripts/swarm.sh"), "stop", str(tracker)], check=False)
    print(f"Machine: {machine()}. {args.leechers} leechers and a seeder, each uploading {args.line} kB/s with "
          f"4 unchoke slots; our rate over {args.seconds} s after {args.settle} s in the swarm.\n")
    print("| our upload limit | our download | a leecher's download |")
    print("|---|---|---|")
    for limit, rate, leechers in rows:
        print(f"| {f'{limit} kB/s' if limit else 'none'} | {rate / 1000:.0f} kB/s | {leechers / 1000:.0f} kB/s |")


if __name__ == "__main__":
    main()
