#!/usr/bin/python3
"""A download that picks itself up: how soon a download runs again after the
computer slept, the link dropped, the computer got a new address, the tracker
went away and came back, or the seeder came back on another address. Ours,
plain libtorrent (at its defaults) and aria2c download side by side, each on a
test host of its own whose line receives 24 Mbit/s and sends 10, from an
aria2c and a libtorrent seeder on fast lines; opentracker sits behind a gate in its
host's firewall that can take it away.

    bench/reconnect.py [--cases NAME ...] [--minutes-scale F]

The event of each case comes once each player has 48 MiB of the 256 MiB
torrent ("tracker back" takes the tracker away before the players start).
"Resumed" is the seconds from the event's end until the download runs at half
its rate before the event again, over 2 s; "first announce" the seconds from
the tracker's return until the player's first announce reached it. Every
download then completes, and its SHA-1 is checked. --minutes-scale shortens
every pause and outage (0.1 for a quick try; the figures then mean less).

A sleep is a SIGSTOP (the monotonic clock goes on, so the program sees the
whole gap, as after a real suspend it sees the wall clock jump); a link drop
takes the host's line down; a new address adds one on the same network and
removes the old. Every line is capped by tbf on the test hosts of testnet.py:
nothing outside them is ever a target.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass

from benchlib import CACHE, REPO, Payload, file_sha1, log, machine, wait_or_kill
from testnet import TRACKER_ADDRESS, TestNetwork, nft, swarm_script

ARIA2C_SEEDER, LIBTORRENT_SEEDER, MOVED_SEEDER = "127.1.0.2", "127.1.0.3", "127.1.0.12"
DOWN, UP = 24, 10  # Mbit/s of each player's line
EVENT_AT = 48 << 20
TRACKERS = [f"http://{TRACKER_ADDRESS}:6969/announce"]
PAYLOAD = Payload(name="Lumo_Reconnect_Installer.zip", size=256 << 20, key_hex="5265636f6e6e656374205061636b2031",
                  piece_log2=18, trackers=TRACKERS, build_name="build-reconnect")
DONE_TEXT = "已經下載完成"
SAMPLE = 0.25  # seconds between two samples of the lines


@dataclass
class Case:
    name: str
    stop: float = 0            # seconds the players are stopped (SIGSTOP)
    link_down: float = 0       # seconds their lines are down (with a stop: for as long)
    new_address: bool = False
    tracker_gone: float = 0    # seconds the tracker is away, 4 more leechers in the swarm
    tracker_back: float = 0    # seconds the tracker is away before and after the players start
    seeder_moves: bool = False  # the only seeder comes back on another address


CASES = [
    Case("stopped 2 min", stop=120),
    Case("stopped 20 min", stop=1200),
    Case("link down and stopped 2 min", stop=120, link_down=120),
    Case("link down 30 s", link_down=30),
    Case("link down 5 min", link_down=300),
    Case("new address", new_address=True),
    Case("tracker gone 2 min", tracker_gone=120),
    Case("tracker back after 10 min", tracker_back=600),
    Case("the only seeder on another address", seeder_moves=True),
]


class Player:
    """One client on a host of its own, downloading into a folder of its own."""

    def __init__(self, client, network, number, work):
        self.client = client
        self.network = network
        self.folder = work / client
        self.download = self.folder / "download"
        self.download.mkdir(parents=True)
        self.address = self.address_of(number)
        self.namespace = network.add_host(client, self.address, UP, DOWN)
        self.log_path = self.folder / "client.log"
        self.done_mark = self.folder / "done"
        self.process = None

    @staticmethod
    def address_of(number):
        return f"127.1.1.{number}"

    def command(self, program):
        if self.client == "ours":
            copy = self.folder / "packfetch"
            shutil.copy(program, copy)
            return [str(copy), "--headless", "--verbose", "--save-path", str(self.download)]
        if self.client == "libtorrent":
            return ["/usr/bin/python3", str(REPO / "bench/plain-libtorrent.py"), str(PAYLOAD.torrent),
                    str(self.download)]
        hook = self.folder / "on-complete.sh"
        hook.write_text(f"#!/bin/sh\ntouch {self.done_mark}\n")
        hook.chmod(0o755)
        return ["aria2c", f"--dir={self.download}", "--seed-ratio=0.0", "--listen-port=51413",
                "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                f"--on-bt-download-complete={hook}", "--summary-interval=0", "--console-log-level=warn",
                str(PAYLOAD.torrent)]

    def start(self, program):
        self.process = self.network.start(self.namespace, self.command(program), self.log_path)

    def complete(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"{self.client} ended early; see {self.log_path}")
        if self.client == "aria2c":
            return self.done_mark.exists()
        return (DONE_TEXT if self.client == "ours" else "complete") in self.log_path.read_text(errors="replace")

    def signal(self, number):
        os.kill(self.process.pid, number)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            wait_or_kill(self.process)


class Lines:
    """What each player's line has received, sampled all along."""

    def __init__(self, network, players):
        self.network = network
        self.players = players
        self.samples = []  # (time, {namespace: bytes})

    def sample(self):
        self.samples.append((time.monotonic(), self.network.received_bytes()))

    def received(self, player):
        return self.samples[-1][1][player.namespace] - self.samples[0][1][player.namespace]

    def rate(self, player, seconds, until=None):
        """Bytes a second the player received over the SECONDS up to UNTIL (now)."""
        until = until or self.samples[-1][0]
        inside = [(at, counts[player.namespace]) for at, counts in self.samples if until - seconds <= at <= until]
        if len(inside) < 2 or inside[-1][0] == inside[0][0]:
            return 0.0
        return (inside[-1][1] - inside[0][1]) / (inside[-1][0] - inside[0][0])

    def wait(self, seconds):
        """Samples for SECONDS."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.sample()
            time.sleep(SAMPLE)


class Gate:
    """The tracker's gate, in the tracker host's firewall: while closed, every
    announce is refused with a TCP reset, as by a tracker that is down. It notes
    when each player's first announce after the gate opened came."""

    def __init__(self, tracker, player_addresses):
        self.tracker = tracker
        self.addresses = player_addresses
        self.opened = time.time()
        self.first = {}  # player address: when its first announce since the opening came
        self.ended = threading.Event()
        counters = "".join(f"  counter from{number} {{}}\n" for number in range(len(player_addresses)))
        nft(tracker, f"table inet gate {{\n{counters}  chain input {{ type filter hook input priority 0; }}\n}}\n")
        self.set(True)
        threading.Thread(target=self.watch, daemon=True).start()

    def set(self, is_open):
        counting = "".join(f"add rule inet gate input ip saddr {address} tcp dport 6969 tcp flags syn "
                           f"counter name from{number}\n" for number, address in enumerate(self.addresses))
        refusing = "" if is_open else "add rule inet gate input tcp dport 6969 reject with tcp reset\n"
        nft(self.tracker, "flush chain inet gate input\n" + counting + refusing)
        if is_open:
            nft(self.tracker, "reset counters table inet gate\n")
            self.first = {}
            self.opened = time.time()

    def watch(self):
        while not self.ended.wait(0.1):
            try:
                listing = subprocess.run(["ip", "netns", "exec", self.tracker, "nft", "-j", "list", "counters",
                                          "table", "inet", "gate"], check=True, capture_output=True, text=True)
            except subprocess.CalledProcessError:
                return  # the host is gone
            for item in json.loads(listing.stdout)["nftables"]:
                counter = item.get("counter")
                if counter and counter["packets"] > 0:
                    address = self.addresses[int(counter["name"][len("from"):])]
                    self.first.setdefault(address, time.time())

    def first_announce(self, address):
        """Seconds from the last opening until the first announce from ADDRESS, or None."""
        return self.first[address] - self.opened if address in self.first else None

    def end(self):
        self.ended.set()


def run_case(case, program, expected_sha1, scale, clients):
    work = CACHE / "reconnect-run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    os.chmod(work, 0o755)  # the tracker drops root and reads its files in here
    network = TestNetwork()
    players = []
    results = {}
    gate = None
    try:
        tracker = network.add_host("tracker", TRACKER_ADDRESS)
        gate = Gate(tracker, [Player.address_of(number + 1) for number in range(len(clients))])
        swarm_script(tracker, "tracker", str(work / "tracker"), str(PAYLOAD.torrent))
        network.swarms.append(work / "tracker")
        seeders = {}
        for kind, address in (("aria2c", ARIA2C_SEEDER), ("libtorrent", LIBTORRENT_SEEDER)):
            if case.seeder_moves and kind == "libtorrent":
                continue  # the aria2c seeder is the only one
            host = network.add_host(f"seed-{kind}", address)
            state = work / f"seeder-{kind}"
            swarm_script(host, "seeder", str(state), str(PAYLOAD.torrent), str(PAYLOAD.path.parent), kind,
                         seeder=address)
            network.swarms.append(state)
            seeders[kind] = (host, state)
        swarm_script(tracker, "wait-for-seed", str(work / "seeder-aria2c"),
                     (work / "seeder-aria2c" / "seeder.pid").read_text().strip(), str(len(seeders)))
        if case.tracker_gone:
            for number in range(4):
                host = network.add_host(f"leecher{number}", f"127.1.2.{number + 1}", UP, DOWN)
                folder = work / f"leecher{number}"
                folder.mkdir()
                network.start(host, ["/usr/bin/python3", str(REPO / "bench/plain-libtorrent.py"),
                                     str(PAYLOAD.torrent), str(folder)], folder / "log")
        players = [Player(client, network, number + 1, work) for number, client in enumerate(clients)]
        lines = Lines(network, players)
        lines.sample()
        if case.tracker_back:
            gate.set(False)
        for player in players:
            player.start(program)

        if case.tracker_back:
            lines.wait(case.tracker_back * scale)
            gate.set(True)
            event_end = time.monotonic()
            before = {player.client: 0.0 for player in players}
        else:
            while any(lines.received(player) < EVENT_AT for player in players):
                lines.wait(1)
            lines.wait(2)
            before = {player.client: lines.rate(player, 5) for player in players}
            event_end = event(case, scale, network, players, lines, seeders, gate)

        # Each player's resumption: the end of the first 2 s after the event in
        # which it received at half its earlier rate (or, with no earlier
        # rate, a mebibyte a second).
        for player in players:
            results[player.client] = {"resumed": None}
        deadline = event_end + 900
        waiting = set(players)
        while waiting and time.monotonic() < deadline:
            lines.wait(SAMPLE)
            for player in list(waiting):
                if player.complete():  # it finished first: nothing left to resume ("–")
                    waiting.discard(player)
                    continue
                after_event = lines.samples[-1][0] - event_end >= 2  # the whole 2 s came after it
                if after_event and lines.rate(player, 2) >= max(before[player.client] / 2, 1 << 20):
                    results[player.client]["resumed"] = lines.samples[-1][0] - event_end
                    waiting.discard(player)
        if case.tracker_back:
            for player in players:
                results[player.client]["first announce"] = gate.first_announce(player.address)
        while not all(player.complete() for player in players):
            lines.wait(1)
        for player in players:
            player.stop()
            results[player.client]["right"] = file_sha1(player.download / PAYLOAD.name) == expected_sha1
        return results
    finally:
        for player in players:
            player.stop()
        if gate:
            gate.end()
        network.remove()
        if os.environ.get("KEEP") != "1":
            shutil.rmtree(work, ignore_errors=True)


def event(case, scale, network, players, lines, seeders, gate):
    """Makes the case's event happen to every player at once; the monotonic time it ended."""
    if case.stop or case.link_down:
        if case.link_down:
            for player in players:
                network.set_link(player.namespace, False)
        if case.stop:
            for player in players:
                player.signal(signal.SIGSTOP)
        lines.wait(max(case.stop, case.link_down) * scale)
        for player in players:
            if case.link_down:
                network.set_link(player.namespace, True)
            if case.stop:
                player.signal(signal.SIGCONT)
    elif case.new_address:
        for number, player in enumerate(players):
            new = f"127.1.3.{number + 1}"
            network.readdress(player.namespace, player.address, new)
            player.address = new
    elif case.tracker_gone:
        gate.set(False)
        lines.wait(case.tracker_gone * scale)
        gate.set(True)
    elif case.seeder_moves:
        host, state = seeders["aria2c"]
        swarm_script(host, "stop-seeder", str(state))
        network.readdress(host, ARIA2C_SEEDER, MOVED_SEEDER)
        swarm_script(host, "seeder", str(state), str(PAYLOAD.torrent), str(PAYLOAD.path.parent), "aria2c",
                     seeder=MOVED_SEEDER)
    return time.monotonic()


def report(results, clients):
    header = "| case | " + " | ".join(clients) + " |"
    lines = [f"Machine: {machine()}. Payload {PAYLOAD.size >> 20} MiB, {2 ** PAYLOAD.piece_log2 >> 10} KiB pieces; "
             f"players' lines {DOWN} Mbit/s down, {UP} up; the event once each has {EVENT_AT >> 20} MiB. "
             "Seconds until the download runs at half its earlier rate again (tracker back: until the first "
             "announce after its return, then until it downloads); ✓ the SHA-1 right once complete.", "",
             header, "|---" * (len(clients) + 1) + "|"]

    def cell(result):
        resumed = "–" if result.get("resumed") is None else f"{result['resumed']:.1f}"
        if "first announce" in result:
            first = "–" if result["first announce"] is None else f"{result['first announce']:.0f}"
            resumed = f"{first} / {resumed}"
        return resumed + (" ✓" if result["right"] else " ✗")

    for name, by_client in results:
        lines.append(f"| {name} | " + " | ".join(cell(by_client[client]) for client in clients) + " |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cases", nargs="+", choices=[case.name for case in CASES],
                        default=[case.name for case in CASES])
    parser.add_argument("--clients", nargs="+", choices=["ours", "libtorrent", "aria2c"],
                        default=["ours", "libtorrent", "aria2c"])
    parser.add_argument("--minutes-scale", type=float, default=1.0)
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("reconnect.py makes network namespaces: run it as root")
    PAYLOAD.prepare()
    expected = PAYLOAD.sha1()
    results = []
    for case in CASES:
        if case.name in arguments.cases:
            log(f"{case.name}...")
            results.append((case.name, run_case(case, PAYLOAD.program, expected, arguments.minutes_scale,
                                                arguments.clients)))
            log(f"  {results[-1][1]}")
    print(report(results, arguments.clients))


if __name__ == "__main__":
    main()
