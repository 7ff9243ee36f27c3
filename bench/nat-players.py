#!/usr/bin/python3
"""Players behind home routers that map no port: do they share with one another?
Eight players, each behind a router of its own (nftables masquerade, forward
only what the home sent first, no UPnP or NAT-PMP), download a 64 MiB torrent
from the publisher's seeder, our program in terminal mode on a 20 Mbit/s line.
Without a mapping no player can call another: only a peer that both reach can
introduce them (BEP 55), so that each calls the other at once over uTP and
both routers let the calls through.

    bench/nat-players.py [--source DIR]...

Reported for each build: the seconds until the last player has the whole
payload, and how many payloads the seeder sent (8 when the players shared
nothing). --source builds ours from another checkout (an older commit, for a
before-and-after); each one given is run in turn, this checkout first. Every
host is a network namespace of testnet.py: nothing outside them is reached.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

from benchlib import CACHE, REPO, Payload, log, machine, run, wait_until
from testnet import TestNetwork, nft, swarm_script

PLAYERS = 8
SEEDER_UP = 20  # Mbit/s of the publisher's seeder
PLAYER_UP, PLAYER_DOWN = 10, 50  # Mbit/s of each home line
TRACKER = "198.18.0.1"
SEEDER = "198.18.0.2"
PAYLOAD = Payload(name="Lumo_Nat_Players.zip", size=64 << 20, key_hex="4e617420506c6179657273205061636b",
                  piece_log2=18, trackers=[f"http://{TRACKER}:6969/announce"], build_name="build-nat-players")
TIMEOUT = 600


def add_home(network, number):
    """A player behind its router: the router's WAN side a host of the test
    network, its LAN a network of its own; the namespace of the player."""
    router = network.add_host(f"router{number}", f"198.18.1.{number + 1}", up_mbit=PLAYER_UP,
                              down_mbit=PLAYER_DOWN)
    player = f"{network.prefix}-player{number}"
    run("ip", "netns", "add", player)
    network.hosts.append(player)
    network.ip_in(player, "link", "set", "lo", "up")
    network.ip_in(router, "link", "add", "lan0", "type", "veth", "peer", "name", "eth0", "netns", player)
    lan = f"192.168.{100 + number}"
    for namespace, device, address in ((router, "lan0", f"{lan}.1"), (player, "eth0", f"{lan}.2")):
        network.ip_in(namespace, "addr", "add", f"{address}/24", "dev", device)
        network.ip_in(namespace, "link", "set", device, "up")
    network.ip_in(player, "route", "add", "default", "via", f"{lan}.1")
    run("ip", "netns", "exec", router, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1")
    # A home router without port mapping: what the home sends goes out under
    # the router's address; only answers to it come back in, and the router
    # itself answers nothing from outside (a call it drops leaves no trace in
    # its connection tracking, so it cannot take the port a later call of the
    # home's needs).
    rules = """
table ip home_nat {
  chain postrouting { type nat hook postrouting priority srcnat; oifname "eth0" masquerade; }
}
table inet home_filter {
  chain input {
    type filter hook input priority filter; policy drop;
    ct state established,related accept
    iifname { "lo", "lan0" } accept
  }
  chain forward {
    type filter hook forward priority filter; policy drop;
    ct state established,related accept
    iifname "lan0" oifname "eth0" accept
  }
}
"""
    nft(router, rules)
    return player


def ours_program(source):
    """Ours with the payload's torrent built in, from the checkout SOURCE."""
    if source == REPO:
        return PAYLOAD.program
    build = CACHE / f"build-nat-players-{source.name}"
    env = dict(os.environ, PACKFETCH_BUILD_DIR=str(build), PACKFETCH_BUILD_TARGET="packfetch")
    run(str(source / "scripts/build.sh"), f"-DPACKFETCH_TORRENT={PAYLOAD.torrent}", "-DBUILD_TESTING=OFF", env=env,
        stdout=subprocess.DEVNULL)
    return build / "qt/packfetch"


def seeding(log_path):
    return log_path.exists() and "now state:seeding" in log_path.read_text(errors="replace")


def share_once(program):
    work = CACHE / "nat-players-run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    os.chmod(work, 0o755)  # the tracker drops root and reads its files in here
    copy = work / "packfetch"
    shutil.copy(program, copy)
    network = TestNetwork()
    try:
        tracker = network.add_host("tracker", TRACKER)
        swarm_script(tracker, "tracker", str(work / "swarm"), str(PAYLOAD.torrent), tracker=TRACKER)
        network.swarms.append(work / "swarm")
        seeder = network.add_host("seeder", SEEDER, up_mbit=SEEDER_UP)
        seed_folder = work / "seed"
        seed_folder.mkdir()
        # A copy of its own: the program refuses to seed a file with other names.
        shutil.copyfile(PAYLOAD.path, seed_folder / PAYLOAD.name)
        seeder_log = work / "seeder.log"
        network.start(seeder, [str(copy), "--headless", "--verbose", "--save-path", str(seed_folder)], seeder_log)
        wait_until(lambda: seeding(seeder_log), "the seeder", 120)
        sent_before = network.sent_bytes()[seeder]
        started = time.monotonic()
        logs = []
        for number in range(PLAYERS):
            player = add_home(network, number)
            folder = work / f"player{number}"
            folder.mkdir()
            logs.append(work / f"player{number}.log")
            network.start(player, [str(copy), "--headless", "--verbose", "--save-path", str(folder)], logs[-1])
        wait_until(lambda: all(seeding(path) for path in logs), "every player's download", TIMEOUT)
        seconds = time.monotonic() - started
        payloads = (network.sent_bytes()[seeder] - sent_before) / PAYLOAD.size
        for number in range(PLAYERS):
            if PAYLOAD.sha1() != subprocess.run(["sha1sum", str(work / f"player{number}" / PAYLOAD.name)],
                                                capture_output=True, text=True).stdout.split()[0]:
                raise RuntimeError(f"player {number}'s payload is wrong")
        return {"s": round(seconds, 1), "payloads from the seeder": round(payloads, 2)}
    finally:
        network.remove()
        if os.environ.get("KEEP") != "1":
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", type=Path, action="append", default=[])
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("nat-players.py makes network namespaces: run it as root")
    PAYLOAD.prepare()
    lines = [f"Machine: {machine()}. Payload {PAYLOAD.size >> 20} MiB; {PLAYERS} players behind routers that map "
             f"no port ({PLAYER_UP}/{PLAYER_DOWN} Mbit/s); the seeder {SEEDER_UP} Mbit/s up.", "",
             "| build | last player done | payloads the seeder sent |", "|---|---|---|"]
    for source in [REPO] + [path.resolve() for path in arguments.source]:
        label = "ours" if source == REPO else f"ours ({source})"
        log(f"{label}...")
        result = share_once(ours_program(source))
        log(f"  {result}")
        lines.append(f"| {label} | {result['s']} s | {result['payloads from the seeder']} |")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
