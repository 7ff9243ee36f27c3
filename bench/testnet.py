"""Test hosts on one machine for the swarm benchmarks: network namespaces joined
by veth pairs to a bridge in a namespace of its own. Every address is in
127.1.0.0/16, a loopback range the namespaces route between themselves
(route_localnet), and no interface of the machine's own namespace is touched:
nothing outside these hosts is ever a target. A host's line can be capped with
tbf, the uplink on its own side of the pair and the downlink on the bridge's."""
import json
import os
import subprocess

from benchlib import REPO, run

TRACKER_ADDRESS = "127.1.0.1"


class TestNetwork:
    """Namespaces on one bridge; each host gets a veth, its address and a loopback of its own."""

    def __init__(self):
        self.prefix = f"pfnet{os.getpid()}"
        self.switch = f"{self.prefix}-switch"
        self.hosts = []
        self.ports = {}  # host namespace: its veth's name on the bridge
        self.processes = []
        self.swarms = []  # the state folders of the swarms started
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

    def line_bytes(self, direction):
        """Every byte of each host's line, headers included, by host namespace, as
        the bridge's side of the line counted them: "rx" what the host sent, "tx"
        what it was sent."""
        links = subprocess.run(["ip", "-n", self.switch, "-s", "-j", "link", "show"],
                               check=True, capture_output=True, text=True).stdout
        counted = {link["ifname"]: link["stats64"][direction]["bytes"] for link in json.loads(links)}
        return {host: counted[port] for host, port in self.ports.items()}

    def sent_bytes(self):
        """Every byte each host has sent over its line."""
        return self.line_bytes("rx")

    def received_bytes(self):
        """Every byte each host has been sent over its line."""
        return self.line_bytes("tx")

    def set_link(self, namespace, up):
        """Takes the host's line down, or brings it back."""
        self.ip_in(namespace, "link", "set", "eth0", "up" if up else "down")

    def readdress(self, namespace, old, new):
        """Gives the host another address, as a new network's DHCP would: the new one
        first, then the old one goes (the new one, on the same subnet, stays:
        Linux would otherwise remove it with the old one)."""
        run("ip", "netns", "exec", namespace, "sysctl", "-q", "-w", "net.ipv4.conf.eth0.promote_secondaries=1")
        self.ip_in(namespace, "addr", "add", f"{new}/16", "dev", "eth0")
        self.ip_in(namespace, "addr", "del", f"{old}/16", "dev", "eth0")

    def start(self, namespace, command, log_path):
        """COMMAND on the host NAMESPACE, its output in LOG_PATH; ended by remove() if still running."""
        with open(log_path, "wb") as out:
            process = subprocess.Popen(["ip", "netns", "exec", namespace, *command],
                                       stdout=out, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def start_swarm(self, tracker, seeder, seeder_address, payload_folder, torrent, state, *seeder_options):
        """The local swarm on the test hosts: its tracker on the host TRACKER
        (at TRACKER_ADDRESS), for TORRENT alone, and an aria2c seeder of
        PAYLOAD_FOLDER on the host SEEDER at SEEDER_ADDRESS, with SEEDER_OPTIONS;
        returns once the seeder is announced. STATE's parent must be readable
        by all (the tracker drops root). Ended by remove()."""
        self.swarms.append(state)
        swarm_script(tracker, "tracker", str(state), str(torrent))
        swarm_script(seeder, "seeder", str(state), str(torrent), str(payload_folder), "aria2c",
                     seeder=seeder_address, options=seeder_options)
        swarm_script(tracker, "wait-for-seed", str(state), (state / "seeder.pid").read_text().strip())

    def remove(self):
        """Ends what start() and start_swarm() started and removes every host."""
        for state in self.swarms:
            run(str(REPO / "scripts/swarm.sh"), "stop", str(state))
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
            process.wait()
        for namespace in self.hosts + [self.switch]:
            subprocess.run(["ip", "netns", "del", namespace], stderr=subprocess.DEVNULL)


def swarm_script(namespace, *arguments, tracker=TRACKER_ADDRESS, tracker_port=6969, seeder=None, options=()):
    """scripts/swarm.sh, the local swarm's, with ARGUMENTS on the host NAMESPACE."""
    environment = [f"SWARM_TRACKER={tracker}:{tracker_port}", f"SEEDER_OPTIONS={' '.join(options)}"]
    if seeder:
        environment.append(f"SWARM_SEEDER={seeder}:51413")
    run("ip", "netns", "exec", namespace, "env", *environment, str(REPO / "scripts/swarm.sh"), *arguments)


def nft(namespace, script):
    """Loads the nftables SCRIPT on the host NAMESPACE (a firewall, a router's NAT)."""
    subprocess.run(["ip", "netns", "exec", namespace, "nft", "-f", "-"], input=script, text=True, check=True,
                   stdout=subprocess.DEVNULL)
