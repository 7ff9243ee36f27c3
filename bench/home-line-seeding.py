#!/usr/bin/python3
"""Seeding on a home line: what the household's ping does while the player's
computer seeds. The computer sits behind a home router of its own with 10
Mbit/s up (a tbf with a 500 ms buffer, as many routers have), 100 Mbit/s down
and 15 ms of delay each way to the rest of the test network (vde's
wirefilter), and sends with CUBIC; six leechers on fast lines download a 256
MiB torrent from it alone, and the computer pings a host outside every 200 ms.
Ours, aria2c and qBittorrent-nox seed in turn, in one run, to leechers that
all speak uTP (libtorrent at its defaults), to leechers half of which speak
only TCP ("mixed"), to leechers that all speak only TCP ("tcp"), and to the
mixed six with the TCP-only ones connecting 20 s before the others
("tcp-first"); ours also with an upload limit of 80 % of the line.

    bench/home-line-seeding.py [--seeders ours aria2c qbittorrent ours-limited] [--leechers utp mixed tcp tcp-first]
                               [--seconds S] [--settings S]

Reported for each: the idle round trip (10 s before the leechers start); the
95th percentile of the round trip in the first 15 s of seeding, while the
seeder finds the line's rate; after it, for --seconds (default 150), the
round trip's median and 95th percentile, and the worst of the 95th
percentiles of its 10-s slices; the share of the uplink used meanwhile; and
the share of the line that the TCP-only leechers received from the seeder
(counted on their own hosts). With "tcp-first" the other leechers start 5 s
into the measured time, into the queue the TCP ones made. --settings gives ours libtorrent settings to try on top of its
own. Every host is a network namespace of testnet.py: nothing outside them is
reached.
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

from benchlib import CACHE, REPO, Payload, log, machine, run, wait_or_kill, wait_until
from qbittorrent import http_get, http_post, qbittorrent_add, qbittorrent_profile
from testnet import TestNetwork, nft, swarm_script

UP, DOWN = 10, 100  # Mbit/s of the home line
# The internet is 198.18.0.0/16, the range set aside for benchmarks (RFC
# 2544): libtorrent takes its peers for peers outside the local networks, as
# a player's are. The home is a network of its own behind its router.
TRACKER = "198.18.0.1"
ROUTER_WAN = "198.18.0.50"
OUTSIDE = "198.18.0.60"  # the host the computer pings
HOME = "192.168.77"  # the router .1, the computer .2
DELAY_MS = 15
TRACKERS = [f"http://{TRACKER}:6969/announce"]
PAYLOAD = Payload(name="Lumo_Home_Seed.zip", size=256 << 20, key_hex="486f6d65205365656420506163682031",
                  piece_log2=20, trackers=TRACKERS, build_name="build-home-line-seeding")
WARM_UP, IDLE = 15, 10
SLICE = 10  # seconds of each slice whose 95th percentile is reported
TCP_LEAD = 20  # seconds the TCP-only leechers start before the others with "tcp-first"
LEECHERS = 6
# Which leechers speak only TCP, by kind of run.
TCP_ONLY = {"utp": lambda number: False, "mixed": lambda number: number % 2 == 1,
            "tcp": lambda number: True, "tcp-first": lambda number: number % 2 == 1}
KIND_NAMES = {"utp": "all uTP", "mixed": "half TCP only", "tcp": "all TCP only",
              "tcp-first": "half TCP only, connecting first"}


class Home:
    """The player's computer behind its router, on the test network."""

    def __init__(self, network, work):
        self.network = network
        self.computer = f"{network.prefix}-computer"
        self.router = f"{network.prefix}-router"
        for namespace in (self.computer, self.router):
            run("ip", "netns", "add", namespace)
            network.hosts.append(namespace)
            network.ip_in(namespace, "link", "set", "lo", "up")
        network.ip_in(self.router, "link", "add", "lan0", "type", "veth", "peer", "name", "eth0", "netns",
                      self.computer)
        for namespace, device, address in ((self.router, "lan0", f"{HOME}.1"), (self.computer, "eth0", f"{HOME}.2")):
            network.ip_in(namespace, "addr", "add", f"{address}/24", "dev", device)
            network.ip_in(namespace, "link", "set", device, "up")
        # The computer sends with CUBIC, as players' computers do (this machine's default is BBR).
        network.ip_in(self.computer, "route", "add", "default", "via", f"{HOME}.1", "dev", "eth0",
                      "congctl", "cubic")
        run("ip", "netns", "exec", self.router, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1")
        self.wan = self.attach_wan(work)
        # The router's queue is the uplink's: 10 Mbit/s, 500 ms of buffer.
        run("tc", "-n", self.router, "qdisc", "add", "dev", "wan0", "root", "tbf", "rate", f"{UP}mbit",
            "burst", "32kb", "latency", "500ms")
        run("tc", "-n", self.router, "qdisc", "add", "dev", "lan0", "root", "tbf", "rate", f"{DOWN}mbit",
            "burst", "128kb", "latency", "50ms")

    def attach_wan(self, work):
        """The router's WAN side on the test network's bridge, through a vde hub and
        a wirefilter that delays each way by DELAY_MS."""
        switch = self.network.switch
        port = "vwan"
        self.network.ip_in(switch, "link", "add", port, "type", "veth", "peer", "name", "wan0", "netns",
                           self.router)
        self.network.ip_in(self.router, "addr", "add", f"{ROUTER_WAN}/16", "dev", "wan0")
        self.network.ip_in(self.router, "link", "set", "wan0", "up")
        self.network.ip_in(switch, "link", "add", "brwan", "type", "bridge")
        for tap in ("tapA", "tapB"):
            self.network.ip_in(switch, "tuntap", "add", "dev", tap, "mode", "tap")
        for device, bridge in ((port, "brwan"), ("tapA", "brwan"), ("tapB", "br0")):
            self.network.ip_in(switch, "link", "set", device, "master", bridge)
        for device in (port, "tapA", "tapB", "brwan"):
            self.network.ip_in(switch, "link", "set", device, "up")
        sock = work / "vde"
        run("ip", "netns", "exec", switch, "vde_switch", "--daemon", "--hub", "--tap", "tapA", "--sock", str(sock),
            "--pidfile", str(work / "vde.pid"))
        wait_until(lambda: (sock / "ctl").exists(), "the vde hub")
        # wirefilter reads commands on its standard input and ends at its end.
        self.wirefilter = subprocess.Popen(
            ["ip", "netns", "exec", switch, "sh", "-c", f"sleep infinity | wirefilter -v {sock}:tap://tapB -d {DELAY_MS}"],
            stdin=subprocess.DEVNULL, stdout=open(work / "wirefilter.log", "wb"), stderr=subprocess.STDOUT,
            start_new_session=True)
        return port

    def sent(self):
        """Bytes the router has sent out of its WAN side."""
        text = subprocess.run(["ip", "-n", self.router, "-s", "link", "show", "wan0"], check=True,
                              capture_output=True, text=True).stdout
        return int(re.search(r"TX:.*\n\s*(\d+)", text).group(1))

    def stop_delay(self, work):
        os.killpg(self.wirefilter.pid, signal.SIGTERM)
        self.wirefilter.wait()
        pid_file = work / "vde.pid"
        if pid_file.exists():
            subprocess.run(["kill", pid_file.read_text().strip()])


def route_home(network, namespace):
    """Lets a host of the test network reach the home network, through its router."""
    network.ip_in(namespace, "route", "add", f"{HOME}.0/24", "via", ROUTER_WAN)


class Pinger:
    """ping every 200 ms from the computer to the host outside, with each reply's time."""

    def __init__(self, network, home, work):
        self.log_path = work / "ping.log"
        self.process = network.start(home.computer, ["ping", "-D", "-i", "0.2", OUTSIDE], self.log_path)

    def rtts(self, since, until):
        found = []
        for line in self.log_path.read_text().splitlines():
            match = re.match(r"\[(\d+\.\d+)\].*time=([\d.]+) ms", line)
            if match and since <= float(match.group(1)) <= until:
                found.append(float(match.group(2)))
        return found


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def start_seeder(kind, network, home, work, program):
    """The seeder on the computer, with the complete payload; a function that stops it."""
    folder = work / "seed"
    folder.mkdir()
    # A copy of its own: our program seeds no file that has other names (hard links).
    shutil.copyfile(PAYLOAD.path, folder / PAYLOAD.name)
    address = f"{HOME}.2"
    if kind.startswith("ours"):
        copy = work / "packfetch"
        shutil.copy(program, copy)
        command = [str(copy), "--headless", "--verbose", "--save-path", str(folder)]
        if kind == "ours-limited":
            command += ["--upload-limit", str(UP * 1000 // 8 * 8 // 10)]  # kB/s: 80 % of the line
        process = network.start(home.computer, command, work / "seeder.log")
        return lambda: (process.send_signal(signal.SIGINT), wait_or_kill(process))
    if kind == "aria2c":
        process = network.start(home.computer, [
            "aria2c", f"--dir={folder}", "--check-integrity=true", "--seed-ratio=0.0", "--listen-port=6881",
            "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false", "--summary-interval=0",
            "--console-log-level=warn", str(PAYLOAD.torrent)], work / "seeder.log")
        return lambda: (process.terminate(), wait_or_kill(process))
    profile = work / "qbittorrent"
    qbittorrent_profile(profile, address, 6881, 8081, interface="eth0", protocol="Both")
    process = network.start(home.computer, ["qbittorrent-nox", f"--profile={profile}"], work / "seeder.log")
    api = "http://127.0.0.1:8081/api/v2"
    wait_until(lambda: http_get(f"{api}/app/version", home.computer) is not None, "qBittorrent's Web UI", 60)
    qbittorrent_add(8081, PAYLOAD.torrent, folder, home.computer)

    def stop():
        http_post(f"{api}/app/shutdown", "", home.computer)
        wait_or_kill(process)
    return stop


def leecher_command(work, number, tcp_only):
    folder = work / f"leecher{number}"
    folder.mkdir()
    command = ["/usr/bin/python3", str(REPO / "bench/plain-libtorrent.py"), str(PAYLOAD.torrent), str(folder)]
    return command + (["--tcp-only"] if tcp_only else [])


class Leecher:
    """A libtorrent leecher on a fast line, counting what it receives from the seeder."""

    def __init__(self, network, work, number, tcp_only):
        self.network = network
        self.tcp_only = tcp_only
        self.host = network.add_host(f"leecher{number}", f"198.18.3.{number + 1}")
        route_home(network, self.host)
        nft(self.host, f"table inet seeded {{\n chain input {{\n type filter hook input priority 0; policy accept;\n"
                       f" ip saddr {HOME}.2 counter\n }}\n}}\n")
        self.command = leecher_command(work, number, tcp_only)
        self.log_path = work / f"leecher{number}.log"

    def start(self):
        self.network.start(self.host, self.command, self.log_path)

    def from_seeder(self):
        """Bytes this leecher has received from the seeder, headers included."""
        listing = subprocess.run(["ip", "netns", "exec", self.host, "nft", "-j", "list", "table", "inet", "seeded"],
                                 check=True, capture_output=True, text=True).stdout
        return sum(item["counter"]["bytes"] for rule in json.loads(listing)["nftables"] if "rule" in rule
                   for item in rule["rule"]["expr"] if "counter" in item)


def seed_once(kind, leechers, seconds, program):
    work = CACHE / "home-line-seeding-run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    os.chmod(work, 0o755)  # the tracker drops root and reads its files in here
    network = TestNetwork()
    home = None
    stop_seeder = None
    try:
        tracker = network.add_host("tracker", TRACKER)
        route_home(network, tracker)
        swarm_script(tracker, "tracker", str(work / "swarm"), str(PAYLOAD.torrent), tracker=TRACKER)
        network.swarms.append(work / "swarm")
        outside = network.add_host("outside", OUTSIDE)
        route_home(network, outside)
        home = Home(network, work)
        crowd = [Leecher(network, work, number, TCP_ONLY[leechers](number)) for number in range(LEECHERS)]
        pinger = Pinger(network, home, work)
        idle_from = time.time()
        time.sleep(IDLE)
        idle = pinger.rtts(idle_from, time.time())
        stop_seeder = start_seeder(kind, network, home, work, program)
        started = time.time()
        first, later = ([l for l in crowd if l.tcp_only], [l for l in crowd if not l.tcp_only]) \
            if leechers == "tcp-first" else (crowd, [])
        for leecher in first:
            leecher.start()
        if later:
            time.sleep(TCP_LEAD)
            for leecher in later:
                leecher.start()
        time.sleep(max(0.0, started + WARM_UP - time.time()))
        sent_before, loaded_from = home.sent(), time.time()
        counted_before = [leecher.from_seeder() for leecher in crowd]
        time.sleep(seconds)
        loaded_until, sent_after = time.time(), home.sent()
        received = [(leecher.tcp_only, leecher.from_seeder() - before)
                    for leecher, before in zip(crowd, counted_before)]
        warm_up = pinger.rtts(started, loaded_from)
        loaded = pinger.rtts(loaded_from, loaded_until)
        slices = [pinger.rtts(start, start + SLICE) for start in range(int(loaded_from), int(loaded_until) - SLICE + 1, SLICE)]
        slice_p95 = [percentile(rtts, 0.95) for rtts in slices if rtts]
        line_bytes = UP * 1e6 / 8 * (loaded_until - loaded_from)
        use = (sent_after - sent_before) / line_bytes
        return {"idle": (statistics.median(idle), percentile(idle, 0.95)),
                "seeding": (statistics.median(loaded), percentile(loaded, 0.95)), "use": use,
                "warm_up": percentile(warm_up, 0.95),
                "slices": slice_p95, "tcp_share": sum(got for tcp_only, got in received if tcp_only) / line_bytes}
    finally:
        if stop_seeder:
            stop_seeder()
        if home:
            home.stop_delay(work)
        network.remove()
        if os.environ.get("KEEP") != "1":
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seeders", nargs="+", choices=["ours", "aria2c", "qbittorrent", "ours-limited"],
                        default=["ours", "aria2c", "qbittorrent", "ours-limited"])
    parser.add_argument("--leechers", nargs="+", choices=list(TCP_ONLY), default=list(TCP_ONLY))
    parser.add_argument("--seconds", type=int, default=150)
    parser.add_argument("--settings", help="libtorrent settings ours tries, name=value,...")
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("home-line-seeding.py makes network namespaces: run it as root")
    PAYLOAD.prepare()
    program = PAYLOAD.build_trial(arguments.settings) if arguments.settings else PAYLOAD.program
    lines = [f"Machine: {machine()}. Payload {PAYLOAD.size >> 20} MiB; the home line {UP} Mbit/s up (500 ms "
             f"of router buffer), {DOWN} down, {DELAY_MS} ms each way; six leechers on fast lines; "
             f"{arguments.seconds} s after {WARM_UP} s of seeding"
             + (f"; ours tries `{arguments.settings}`" if arguments.settings else "") + ".", "",
             "| seeder | leechers | idle RTT median / p95 | first 15 s p95 | seeding RTT median / p95 "
             "| worst 10-s p95 | uplink used | TCP-only leechers' share |",
             "|---|---|---|---|---|---|---|---|"]
    for leechers in arguments.leechers:
        for kind in arguments.seeders:
            if kind == "ours-limited" and leechers != "utp":
                continue
            log(f"{kind} seeding to {leechers} leechers...")
            result = seed_once(kind, leechers, arguments.seconds, program)
            log(f"  {result}")
            share = f"{result['tcp_share']:.0%}" if leechers != "utp" else "–"
            lines.append(f"| {kind} | {KIND_NAMES[leechers]} "
                         f"| {result['idle'][0]:.0f} / {result['idle'][1]:.0f} ms | {result['warm_up']:.0f} ms "
                         f"| {result['seeding'][0]:.0f} / {result['seeding'][1]:.0f} ms "
                         f"| {max(result['slices']):.0f} ms | {result['use']:.0%} | {share} |")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
