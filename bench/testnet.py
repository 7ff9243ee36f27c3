"""Test hosts on one machine for the swarm benchmarks: network namespaces joined
by veth pairs to a bridge in a namespace of its own. Every address is in
127.1.0.0/16, a loopback range the namespaces route between themselves
(route_localnet), and no interface of the machine's own namespace is touched:
nothing outside these hosts is ever a target. A host's line can be capped with
tbf, the uplink on its own side of the pair and the downlink on the bridge's."""
import json
import os
import re
import subprocess

from benchlib import run

TRACKER_ADDRESS = "127.1.0.1"


class TestNetwork:
    """Namespaces on one bridge; each host gets a veth, its address and a loopback of its own."""

    def __init__(self):
        self.prefix = f"pfnet{os.getpid()}"
        self.switch = f"{self.prefix}-switch"
        self.hosts = []
        self.ports = {}  # host namespace: its veth's name on the bridge
        self.processes = []
        run("ip", "netns", "add", self.switch)
        self.ip_in(self.switch, "link", "add", "br0", "type", "bridge")
        self.ip_in(self.switch, "link", "set", "br0", "up")

    @staticmethod
    def ip_in(namespace, *command):
        run("ip", "-n", namespace, *command)

    def add_host(self, name, address, up_mbit=None, down_mbit=None):
        """A host at ADDRESS; with rates, its line sends UP_MBIT and receives DOWN_MBIT at most."""
        namespace = f"{self.prefix}-{name}"
        port = f"v{len(self.hosts)}"
        run("ip", "netns", "add", namespace)
        self.hosts.append(namespace)
        self.ports[namespace] = port
        self.ip_in(self.switch, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", namespace)
        self.ip_in(self.switch, "link", "set", port, "master", "br0", "up")
        # Only 127.0.0.1 stays local, so that the rest of 127/8 can be routed over eth0.
        self.ip_in(namespace, "link", "set", "lo", "up")
        self.ip_in(namespace, "addr", "del", "127.0.0.1/8", "dev", "lo")
        self.ip_in(namespace, "addr", "add", "127.0.0.1/32", "dev", "lo")
        run("ip", "netns", "exec", namespace, "sysctl", "-q", "-w", "net.ipv4.conf.all.route_localnet=1",
            "net.ipv4.conf.eth0.route_localnet=1")
        self.ip_in(namespace, "addr", "add", f"{address}/16", "dev", "eth0")
        self.ip_in(namespace, "link", "set", "eth0", "up")
        if up_mbit:
            self.cap(namespace, "eth0", up_mbit)
        if down_mbit:
            self.cap(self.switch, port, down_mbit)
        return namespace

    @staticmethod
    def cap(namespace, device, mbit):
        # A token bucket of a home line: a burst of 10 ms at the rate (at least
        # a few full frames) and at most 50 ms of queue.
        burst = max(mbit * 1_000_000 // 8 // 100, 16 * 1024)
        run("tc", "-n", namespace, "qdisc", "add", "dev", device, "root", "tbf", "rate", f"{mbit}mbit",
            "burst", str(burst), "latency", "50ms")

    def sent_bytes(self):
        """Every byte each host has sent over its line, headers included, by host
        namespace: what the bridge's side of its line has received."""
        links = subprocess.run(["ip", "-n", self.switch, "-s", "-j", "link", "show"],
                               check=True, capture_output=True, text=True).stdout
        received = {link["ifname"]: link["stats64"]["rx"]["bytes"] for link in json.loads(links)}
        return {host: received[port] for host, port in self.ports.items()}

    def start(self, namespace, command, log_path):
        """COMMAND on the host NAMESPACE, its output in LOG_PATH; ended by remove() if still running."""
        with open(log_path, "wb") as out:
            process = subprocess.Popen(["ip", "netns", "exec", namespace, *command],
                                       stdout=out, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def remove(self):
        """Ends what start() started and removes every host."""
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
            process.wait()
        for namespace in self.hosts + [self.switch]:
            subprocess.run(["ip", "netns", "del", namespace], stderr=subprocess.DEVNULL)


def seeds_announced(tracker_namespace):
    stats = subprocess.run(["ip", "netns", "exec", tracker_namespace, "curl", "-s", "--max-time", "2",
                            f"http://{TRACKER_ADDRESS}:6969/stats?mode=everything"],
                           capture_output=True, text=True).stdout
    found = re.search(r"<seeds>\s*<count>(\d+)", stats)
    return int(found.group(1)) if found else 0


def start_tracker(network, tracker_namespace, torrent, work):
    """opentracker on the tracker host, for TORRENT alone; WORK must be readable by all (it drops root)."""
    info_hash = run("aria2c", "-S", str(torrent), capture_output=True, text=True).stdout
    (work / "whitelist").write_text(re.search(r"Info Hash: (\w+)", info_hash).group(1) + "\n")
    (work / "opentracker.conf").write_text(f"access.stats {TRACKER_ADDRESS}\n")
    for name in ("whitelist", "opentracker.conf"):
        os.chmod(work / name, 0o644)
    return network.start(tracker_namespace, ["opentracker", "-i", TRACKER_ADDRESS, "-p", "6969", "-P", "6969",
                                            "-w", str(work / "whitelist"), "-f", str(work / "opentracker.conf")],
                         work / "tracker.log")


def aria2c_seeder(address, payload_folder, torrent, *options):
    """aria2c seeding TORRENT from PAYLOAD_FOLDER at ADDRESS, announced every 2 s, nothing but the tracker."""
    return ["aria2c", f"--dir={payload_folder}", "--check-integrity=true", "--seed-ratio=0.0",
            "--bt-tracker-interval=2", f"--interface={address}", "--listen-port=51413",
            "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false", "--enable-peer-exchange=false",
            "--summary-interval=0", "--console-log-level=warn", *options, str(torrent)]
