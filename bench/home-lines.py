#!/usr/bin/python3
"""A flash crowd on home lines: N copies start together, each on a test host
whose line sends 10 Mbit/s and receives 100 Mbit/s; one seeder at 40 Mbit/s
and, in the runs with a web seed, the publisher's http server at 100 Mbit/s.

    bench/home-lines.py [--copies N ...] [--clients ours aria2c] [--web-seed no yes] [--settings S] [--runs R]
                        (default: 12 and 30 copies, both clients, without and with the web seed, once)

--settings gives our copies libtorrent settings to try on top of their own
("name=value,name=value"), in a build of their own. --runs repeats each swarm,
the clients taking turns, and adds the median of each swarm's runs: one run
spreads by about 6 %, more than most settings change.

Every line is capped by tbf on the test hosts of testnet.py (nothing outside
them is ever a target). The same swarm runs with copies of our program and,
as the anchor, with copies of aria2c, side by side in one run. For each run the
report gives the time until the last copy is complete, the swarm's fluid bound
(the least time any client could take: the seeder and the web seed must send
the payload at least once, each copy must receive it, and the crowd's bytes
must fit in what all uplinks send) and their ratio, the first and median
completion, how many payloads the seeder, the web seed and the copies sent
(and how many of the web seed's were distinct bytes, from its access log), and
how much of their uplinks the copies used until the last one completed. Bytes
are counted on each host's line, headers included, whatever the client. The
report is Markdown on standard output; the log on standard error shows, for
every few seconds of each run, how much of its uplink each kind of host used.
"""
import argparse
import os
import shutil
import signal
import statistics
import sys
import time

from benchlib import CACHE, Payload, file_sha1, log, machine, wait_or_kill
from testnet import TRACKER_ADDRESS, TestNetwork

SEEDER_ADDRESS = "127.1.0.2"
WEB_SEED_ADDRESS = "127.1.0.3"
COPY_UP, COPY_DOWN = 10, 100  # Mbit/s
SEEDER_UP = 40
WEB_SEED_UP = 100
TRACKERS = [f"http://{TRACKER_ADDRESS}:6969/announce"]
PAYLOAD = dict(name="Lumo_Home_Installer.zip", size=64 * 1024 * 1024, key_hex="486f6d65205061636b46657463682031",
               piece_log2=18, trackers=TRACKERS)
PLAIN = Payload(**PAYLOAD, build_name="build-home-lines")
WEB_SEEDED = Payload(**PAYLOAD, build_name="build-home-lines-web-seed",
                     web_seeds=[f"http://{WEB_SEED_ADDRESS}/"])
DONE_TEXT = "已經下載完成"
SAMPLE_SECONDS = 3  # how often the lines' use is sampled


def fluid_bound(copies, web_seed):
    """The least time in seconds any client could take in this swarm."""
    payload = PLAIN.size * 8 / 1e6  # Mbit
    sources = SEEDER_UP + (WEB_SEED_UP if web_seed else 0)
    return max(payload / sources, payload / COPY_DOWN, copies * payload / (sources + copies * COPY_UP))


class Copy:
    """One copy on a host of its own: our program or aria2c."""

    def __init__(self, client, program, network, number, work, payload):
        self.network = network
        self.client = client
        self.folder = work / f"copy{number}"
        self.download = self.folder / "download"
        self.download.mkdir(parents=True)
        self.address = f"127.1.1.{number}"
        self.namespace = network.add_host(f"c{number}", self.address, COPY_UP, COPY_DOWN)
        self.payload = payload
        self.log_path = self.folder / "client.log"
        self.done_mark = self.folder / "done"
        self.command = self.ours(program) if client == "ours" else self.aria2c()
        self.process = None
        self.completed = None

    def ours(self, program):
        copy = self.folder / "packfetch"
        shutil.copy(program, copy)
        return [str(copy), "--headless", "--save-path", str(self.download)]

    def aria2c(self):
        # aria2c as a player would run it, seeding after completion; only what
        # keeps it on its host and off the DHT differs from its defaults. Its
        # hook marks the completion.
        hook = self.folder / "on-complete.sh"
        hook.write_text(f"#!/bin/sh\ntouch {self.done_mark}\n")
        hook.chmod(0o755)
        return ["aria2c", f"--dir={self.download}", "--seed-ratio=0.0", f"--interface={self.address}",
                "--listen-port=51413", "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                f"--on-bt-download-complete={hook}", "--summary-interval=0", "--console-log-level=warn",
                str(self.payload.torrent)]

    def start(self):
        self.process = self.network.start(self.namespace, self.command, self.log_path)
        return time.monotonic()

    def check(self, now):
        if self.process.poll() is not None:
            raise RuntimeError(f"a copy ended early; see {self.log_path}")
        if self.completed is None:
            done = (DONE_TEXT in self.log_path.read_text(errors="replace") if self.client == "ours"
                    else self.done_mark.exists())
            if done:
                self.completed = now

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            wait_or_kill(self.process)


def web_seed_server(network, namespace, folder, work):
    """nginx on the web seed's host, serving FOLDER."""
    config = work / "nginx.conf"
    config.write_text(f"""daemon off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log;
events {{}}
http {{
    log_format ranges '$remote_addr $http_range $body_bytes_sent';
    access_log {work}/web-seed-access.log ranges;
    sendfile on;
    server {{
        listen {WEB_SEED_ADDRESS}:80;
        root {folder};
    }}
}}
""")
    return network.start(namespace, ["nginx", "-c", str(config)], work / "nginx.log")


def web_seed_distinct(access_log, size):
    """How many payloads' worth of distinct bytes the web seed sent, from its
    access log: the rest of what it sent was a piece some copy had bought before."""
    block = 16 * 1024
    blocks = set()
    for line in access_log.read_text().splitlines():
        _, ranges, sent = line.split(" ")
        if not ranges.startswith("bytes=") or sent == "0":
            continue
        first, last = (int(end) for end in ranges[len("bytes="):].split("-"))
        last = min(last, first + int(sent) - 1)
        blocks.update(range(first // block, last // block + 1))
    return len(blocks) * block / size


def log_line_use(samples, lines):
    """Logs, for each stretch between SAMPLES, how much of its uplinks each of
    LINES (name: its hosts and their uplinks' Mbit/s in all) used: where a
    swarm loses time."""
    for (start, before), (end, after) in zip(samples, samples[1:]):
        def use(hosts, mbit):
            return sum(after[host] - before[host] for host in hosts) * 8 / 1e6 / (end - start) / mbit
        log(f"  {start:5.1f}-{end:5.1f} s: "
            + ", ".join(f"{name} {use(hosts, mbit):4.0%}" for name, (hosts, mbit) in lines.items()))


def swarm(client, programs, copies, web_seed, expected_sha1, timeout):
    """One flash crowd; PROGRAMS maps each payload to our program for it. Returns its figures."""
    payload = WEB_SEEDED if web_seed else PLAIN
    work = CACHE / "home-lines-run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    os.chmod(work, 0o755)  # the tracker drops root and reads its files in here
    network = TestNetwork()
    members = []
    try:
        tracker = network.add_host("tracker", TRACKER_ADDRESS)
        seeder = network.add_host("seeder", SEEDER_ADDRESS, SEEDER_UP)
        network.start_swarm(tracker, seeder, SEEDER_ADDRESS, payload.path.parent, payload.torrent, work / "swarm")
        web = None
        if web_seed:
            web = network.add_host("web", WEB_SEED_ADDRESS, WEB_SEED_UP)
            web_seed_server(network, web, payload.path.parent, work)
        members = [Copy(client, programs[payload], network, number, work, payload)
                   for number in range(1, copies + 1)]
        sent_before = network.sent_bytes()
        started = [member.start() for member in members]
        deadline = started[0] + timeout
        samples = []  # (seconds since the start, bytes sent by each host)
        while any(member.completed is None for member in members):
            now = time.monotonic()
            if now > deadline:
                raise RuntimeError(f"not every copy completed within {timeout} s; see {work}")
            for member in members:
                member.check(now)
            if not samples or now - started[0] >= samples[-1][0] + SAMPLE_SECONDS:
                samples.append((now - started[0], network.sent_bytes()))
            time.sleep(0.2)
        last = max(member.completed for member in members) - started[0]
        sent = network.sent_bytes()
        lines = {"copies": ([member.namespace for member in members], copies * COPY_UP),
                 "seeder": ([seeder], SEEDER_UP)}
        if web:
            lines["web seed"] = ([web], WEB_SEED_UP)
        log_line_use(samples, lines)

        def payloads(host):
            return (sent[host] - sent_before[host]) / payload.size

        seeder_sent = payloads(seeder)
        web_sent = payloads(web) if web else 0.0
        web_distinct = web_seed_distinct(work / "web-seed-access.log", payload.size) if web else 0.0
        copies_sent = sum(payloads(member.namespace) for member in members)
        for member in members:
            member.stop()
        verified = all(file_sha1(member.download / payload.name) == expected_sha1 for member in members)
        return {
            "client": client if client != "ours" or programs[payload] == payload.program else "ours, trial",
            "copies": copies, "web_seed": web_seed,
            "spread": started[-1] - started[0],
            "times": sorted(member.completed - started[0] for member in members),
            "last": last, "bound": fluid_bound(copies, web_seed),
            "seeder": seeder_sent, "web": web_sent, "web_distinct": web_distinct, "by_copies": copies_sent,
            "upload_use": copies_sent * payload.size * 8 / 1e6 / (copies * COPY_UP * last),
            "verified": verified,
        }
    finally:
        for member in members:
            member.stop()
        network.remove()
        shutil.rmtree(work, ignore_errors=True)


def report(results):
    lines = [
        f"Machine: {machine()}. Payload {PLAIN.size // (1024 * 1024)} MiB, {2 ** PLAIN.piece_log2 // 1024} KiB "
        f"pieces. Copies' lines {COPY_UP} Mbit/s up, {COPY_DOWN} down; the seeder (aria2c) {SEEDER_UP} up; "
        f"the web seed (nginx) {WEB_SEED_UP} up.",
        "",
        "| client | copies | web seed | last complete | fluid bound | × bound | first / median complete "
        "| payloads sent by the seeder / web seed (distinct) / copies | copies' uplink use | all verified |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for result in results:
        times = result["times"]
        web = f"{result['web']:.2f} ({result['web_distinct']:.2f})" if result["web_seed"] else "–"
        lines.append(
            f"| {result['client']} | {result['copies']} | {'yes' if result['web_seed'] else 'no'} "
            f"| {result['last']:.1f} s | {result['bound']:.1f} s | {result['last'] / result['bound']:.2f} "
            f"| {times[0]:.1f} s / {statistics.median(times):.1f} s "
            f"| {result['seeder']:.2f} / {web} / {result['by_copies']:.2f} "
            f"| {result['upload_use']:.0%} | {'yes' if result['verified'] else 'NO'} |")
    return "\n".join(lines)


def medians(results):
    """The median last completion of each swarm's runs, in Markdown."""
    swarms = {}
    for result in results:
        swarms.setdefault((result["client"], result["copies"], result["web_seed"]), []).append(result)
    lines = ["| client | copies | web seed | runs | median last complete | × bound | median payloads from the web seed |",
             "|---|---|---|---|---|---|---|"]
    for (client, copies, web_seed), runs in swarms.items():
        last = statistics.median(run["last"] for run in runs)
        web = f"{statistics.median(run['web'] for run in runs):.2f}" if web_seed else "–"
        lines.append(f"| {client} | {copies} | {'yes' if web_seed else 'no'} | {len(runs)} | {last:.1f} s "
                     f"| {last / runs[0]['bound']:.2f} | {web} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--copies", type=int, nargs="+", default=[12, 30])
    parser.add_argument("--clients", nargs="+", choices=["ours", "aria2c"], default=["ours", "aria2c"])
    parser.add_argument("--web-seed", nargs="+", choices=["no", "yes"], default=["no", "yes"])
    parser.add_argument("--settings", help="libtorrent settings our copies try, name=value,...")
    parser.add_argument("--runs", type=int, default=1, help="how often each swarm runs")
    parser.add_argument("--timeout", type=int, default=900, help="seconds one swarm may take")
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("home-lines.py makes network namespaces: run it as root")
    programs = {}
    for payload in (PLAIN, WEB_SEEDED):
        payload.prepare()
        programs[payload] = payload.build_trial(arguments.settings) if arguments.settings else payload.program
    expected = PLAIN.sha1()
    results = []
    for web_seed in (choice == "yes" for choice in arguments.web_seed):
        for copies in arguments.copies:
            for _ in range(arguments.runs):
                for client in arguments.clients:
                    log(f"{client}, {copies} copies, {'with' if web_seed else 'without'} the web seed...")
                    results.append(swarm(client, programs, copies, web_seed, expected, arguments.timeout))
                    log(f"  last complete after {results[-1]['last']:.1f} s "
                        f"({results[-1]['last'] / results[-1]['bound']:.2f} × the bound)")
    if arguments.settings:
        print(f"Our copies (ours, trial) try: `{arguments.settings}`.\n")
    print(report(results))
    if arguments.runs > 1:
        print("\n" + medians(results))


if __name__ == "__main__":
    main()
