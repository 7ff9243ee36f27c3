#!/usr/bin/python3
"""A flash crowd on one machine: N copies of our program start within a second
of each other, each on a test host of its own, and fetch one payload whose only
seeder has a limited upload rate.

    bench/flash-crowd.py [--copies N ...] [--seeder-rate MIB_PER_S]   (default: 10 and 30 copies, 4 MiB/s)

Test hosts are network namespaces on a bridge (testnet.py): nothing outside
them is ever a target. The tracker (opentracker) and the seeder (aria2c with an upload limit)
have a host each. For each N the report gives the time until every copy holds
a correct payload against what the seeder's rate allows one copy alone, how
much the copies served each other, their peak anonymous memory and CPU, and the
most connections each held while downloading and after completion. The report
is Markdown on standard output; the completion times are plotted to
docs/flash-crowd.png. Every namespace and process it made is gone at the end.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

from benchlib import CACHE, REPO, Payload, cpu_seconds, file_sha1, log, machine, rss_anon_kib, run, wait_or_kill
from testnet import TRACKER_ADDRESS, TestNetwork
SEEDER_ADDRESS = "127.1.0.2"
CROWD = Payload("Lumo_Crowd_Installer.zip", 128 * 1024 * 1024, "43726f7764205061636b466574636831", 20,
                [f"http://{TRACKER_ADDRESS}:6969/announce", f"udp://{TRACKER_ADDRESS}:6969/announce"],
                "build-crowd")
DONE_TEXT = "已經下載完成"
UNITS = {"kB": 1e3, "MB": 1e6, "GB": 1e9, "TB": 1e12, "PB": 1e15}


class Copy:
    """One copy of our program on its own host, with what was sampled of it."""

    def __init__(self, network, number, work):
        self.folder = work / f"copy{number}"
        self.download = self.folder / "download"
        self.download.mkdir(parents=True)
        shutil.copy(CROWD.program, self.folder / "packfetch")
        self.namespace = network.add_host(f"c{number}", f"127.1.1.{number}")
        self.log_path = self.folder / "status.log"
        self.process = None
        self.started = self.completed = None
        self.peak_anon_kib = 0
        self.connections_downloading = self.connections_after = 0
        self.cpu = 0.0

    def start(self):
        with open(self.log_path, "wb") as out:
            self.process = subprocess.Popen(["ip", "netns", "exec", self.namespace, str(self.folder / "packfetch"),
                                             "--headless", "--save-path", str(self.download)],
                                            stdout=out, stderr=subprocess.STDOUT)
        self.started = time.monotonic()

    def status(self):
        return self.log_path.read_text(errors="replace")

    def sample(self):
        pid = self.process.pid
        if self.process.poll() is not None:
            raise RuntimeError(f"a copy ended early; see {self.log_path}")
        if self.completed is None and DONE_TEXT in self.status():
            self.completed = time.monotonic()
        self.peak_anon_kib = max(self.peak_anon_kib, rss_anon_kib(pid))
        # Only this copy runs in its namespace: every established socket there is one of its connections.
        established = sum(1 for table in ("tcp", "tcp6") for line in open(f"/proc/{pid}/net/{table}")
                          if line.split()[3:4] == ["01"])
        if self.completed is None:
            self.connections_downloading = max(self.connections_downloading, established)
        else:
            self.connections_after = max(self.connections_after, established)
        self.cpu = cpu_seconds(pid)

    def uploaded_bytes(self):
        found = re.findall(r" 上傳:\s*([\d.]+)(kB|MB|GB|TB|PB)", self.status())
        return float(found[-1][0]) * UNITS[found[-1][1]] if found else 0.0

    def quit(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)

    def wait(self):
        if self.process:
            wait_or_kill(self.process)


def crowd(copies, seeder_rate, expected_sha1, timeout):
    """One flash crowd of COPIES copies; returns its figures."""
    work = CACHE / "crowd-run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    os.chmod(work, 0o755)  # the tracker drops root and reads its files in here
    network = TestNetwork()
    members = []
    try:
        tracker = network.add_host("tracker", TRACKER_ADDRESS)
        seeder = network.add_host("seeder", SEEDER_ADDRESS)
        network.start_swarm(tracker, seeder, SEEDER_ADDRESS, CROWD.path.parent, CROWD.torrent, work / "swarm",
                            f"--max-overall-upload-limit={seeder_rate}M")

        members = [Copy(network, number, work) for number in range(1, copies + 1)]
        for member in members:
            member.start()
        start_spread = members[-1].started - members[0].started
        deadline = time.monotonic() + timeout
        while any(member.completed is None for member in members):
            if time.monotonic() > deadline:
                raise RuntimeError(f"not every copy completed within {timeout} s; see {work}")
            for member in members:
                member.sample()
            time.sleep(0.5)
        time.sleep(2)  # the seeding status line catches up with the last uploads
        for member in members:
            member.sample()
        uploaded = sum(member.uploaded_bytes() for member in members)
        for member in members:
            member.quit()
        for member in members:
            member.wait()
        verified = all(file_sha1(member.download / CROWD.name) == expected_sha1 for member in members)
        return {
            "copies": copies,
            "spread": start_spread,
            "times": sorted(member.completed - members[0].started for member in members),
            "uploaded": uploaded,
            "anon": [member.peak_anon_kib / 1024 for member in members],
            "cpu": [member.cpu for member in members],
            "connections_downloading": max(member.connections_downloading for member in members),
            "connections_after": max(member.connections_after for member in members),
            "verified": verified,
        }
    finally:
        for member in members:
            member.quit()
        for member in members:
            member.wait()
        network.remove()
        shutil.rmtree(work, ignore_errors=True)


def plot(results, ideal, output):
    data = output.with_suffix(".dat")
    with open(data, "w") as out:
        for result in results:
            out.write(f"# {result['copies']} copies\n0 0\n")
            for done, seconds in enumerate(result["times"], 1):
                out.write(f"{seconds:.2f} {done}\n")
            out.write("\n\n")
    series = ", ".join(f"'{data}' index {index} with steps linewidth 2 title '{result['copies']} copies'"
                       for index, result in enumerate(results))
    script = (f"set terminal png size 800,480 font ',11'; set output '{output}';"
              "set xlabel 'seconds since the first copy started'; set ylabel 'copies holding the whole payload';"
              f"set xrange [0:*]; set yrange [0:*]; set key left top; set grid; set arrow from {ideal},graph 0 to {ideal},graph 1 nohead dashtype 2;"
              f"set label 'one copy alone at the seeder rate' at {ideal},graph 0.95 offset 1,0;"
              f"plot {series}")
    run("gnuplot", "-e", script)
    data.unlink()


def report(results, seeder_rate, ideal):
    size_mib = CROWD.size / (1024 * 1024)
    lines = [
        f"Machine: {machine()}. Payload {size_mib:.0f} MiB, 1 MiB pieces; one aria2c seeder limited to "
        f"{seeder_rate} MiB/s, so one copy alone needs {ideal:.0f} s.",
        "",
        "| copies | start spread | all complete | × one alone | first / median complete | served by the copies "
        "| peak RssAnon per copy (median / max) | CPU s per copy (median / max) | most connections downloading / "
        "after completion | all verified |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for result in results:
        times = result["times"]
        served = result["uploaded"] / (result["copies"] * CROWD.size)
        lines.append(
            f"| {result['copies']} | {result['spread']:.2f} s | {times[-1]:.1f} s | {times[-1] / ideal:.2f} "
            f"| {times[0]:.1f} s / {statistics.median(times):.1f} s "
            f"| {result['uploaded'] / 1e9:.2f} GB ({served:.0%} of all bytes fetched) "
            f"| {statistics.median(result['anon']):.0f} / {max(result['anon']):.0f} MiB "
            f"| {statistics.median(result['cpu']):.1f} / {max(result['cpu']):.1f} "
            f"| {result['connections_downloading']} / {result['connections_after']} "
            f"| {'yes' if result['verified'] else 'NO'} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--copies", type=int, nargs="+", default=[10, 30])
    parser.add_argument("--seeder-rate", type=int, default=4, help="the seeder's upload limit in MiB/s")
    parser.add_argument("--timeout", type=int, default=1800, help="seconds one crowd may take")
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("flash-crowd.py makes network namespaces: run it as root")
    CROWD.prepare()
    expected = CROWD.sha1()
    ideal = CROWD.size / (arguments.seeder_rate * 1024 * 1024)
    results = []
    for copies in arguments.copies:
        log(f"{copies} copies...")
        results.append(crowd(copies, arguments.seeder_rate, expected, arguments.timeout))
        log(f"{copies} copies: all complete after {results[-1]['times'][-1]:.1f} s")
    plot(results, ideal, REPO / "docs/flash-crowd.png")
    print(report(results, arguments.seeder_rate, ideal))


if __name__ == "__main__":
    main()
