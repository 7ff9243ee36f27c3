#!/usr/bin/python3
"""Times a complete 1 GiB download by our program and by other BitTorrent
programs on the same local swarm, and the machine's own limits beside them.

    bench/compare-clients.py [--rounds N] [--idle-seconds S] [--disk-io CHOICE,...]
                             [--program NAME=PATH ...] [--ours-only]

One run: builds our program with a 1 GiB torrent (8 MiB pieces) built in,
starts a tracker and three seeders of different programs (aria2c, a tuned
libtorrent seeder, Transmission) inside a private network namespace, then in
each round lets every downloader fetch the payload once, in an order that
rotates from round to round. Reports per downloader the median wall time to a
verified payload, throughput, CPU seconds, peak RSS and peak anonymous memory,
and the ratio of its time to ours; then the SHA-1 and disk write rates, our
CPU cost while seeding idle, and our restart cost with and without resume data.
With --disk-io our program runs once per way of reaching the disk
(PACKFETCH_DISK_IO), each as its own downloader in the rotation, each with its
own restart cost; --program adds another build of our program (one built
from an earlier commit with the same torrent, say) as a downloader of its own,
so that before and after are measured in one run; --ours-only leaves the other
programs out.
The report is Markdown on standard output.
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
from pathlib import Path

from benchlib import (CACHE, POLL, REPO, Payload, file_sha1, cpu_seconds, log, machine, mib, reexec_isolated,
                      rss_anon_kib, run, wait_until)
from qbittorrent import http_get, qbittorrent_add, qbittorrent_profile

BENCH = Payload("Lumo_Bench_Installer.zip", 1024 * 1024 * 1024, "42656e6368205061636b466574636831", 23,
                ["http://127.0.0.1:6969/announce", "udp://127.0.0.1:6969/announce"], "build-bench")


# ------------------------------------------------------------------- processes

class Measured:
    """A program run under GNU time, with its anonymous memory sampled."""

    def __init__(self, command, log_path, **kwargs):
        self.times = Path(str(log_path) + ".time")
        self.log_file = open(log_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", str(self.times), *command],
                                        stdout=self.log_file, stderr=subprocess.STDOUT, **kwargs)
        self.peak_anon_kib = 0

    def child_pid(self):
        try:
            return int(Path(f"/proc/{self.process.pid}/task/{self.process.pid}/children").read_text().split()[0])
        except (OSError, IndexError, ValueError):
            return None

    def sample(self):
        pid = self.child_pid()
        if pid is None:
            return
        try:
            self.peak_anon_kib = max(self.peak_anon_kib, rss_anon_kib(pid))
        except OSError:
            pass

    def signal_child(self, signum):
        pid = self.child_pid()
        if pid is not None:
            os.kill(pid, signum)

    def finish(self, timeout=60):
        """Waits for the end; returns (cpu seconds, peak RSS in KiB)."""
        self.process.wait(timeout)
        self.log_file.close()
        user, system, max_rss = self.times.read_text().split()[-3:]
        return float(user) + float(system), int(max_rss)


class Background:
    """Every program the benchmark starts, stopped however it ends."""

    def __init__(self):
        self.processes = []

    def start(self, command, log_path, **kwargs):
        with open(log_path, "wb") as out:
            process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, **kwargs)
        self.processes.append(process)
        return process

    def stop_all(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(30)
            except subprocess.TimeoutExpired:
                process.kill()
        self.processes.clear()


def transmission_settings(folder, address, peer_port, rpc_port, download_dir):
    folder.mkdir(parents=True)
    (folder / "settings.json").write_text(json.dumps({
        "bind-address-ipv4": address, "peer-port": peer_port, "port-forwarding-enabled": False,
        "dht-enabled": False, "lpd-enabled": False, "pex-enabled": False, "utp-enabled": False,
        "rpc-bind-address": "127.0.0.1", "rpc-port": rpc_port, "rpc-authentication-required": False,
        "rpc-whitelist-enabled": False, "ratio-limit-enabled": False, "download-dir": str(download_dir),
        "message-level": 1,
    }))


def transmission_remote(rpc_port, *arguments):
    result = subprocess.run(["transmission-remote", f"127.0.0.1:{rpc_port}", *arguments],
                            capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else None


# ------------------------------------------------------------------ the swarm

def start_swarm(background, work):
    swarm = work / "swarm"
    run(str(REPO / "scripts/swarm.sh"), "start", str(swarm), str(BENCH.torrent), str(BENCH.path.parent))
    background.start(["/usr/bin/python3", str(REPO / "tools/libtorrent-peer.py"), str(BENCH.torrent),
                      str(BENCH.path.parent), "127.0.0.3", "51414"], work / "libtorrent-seeder.log")
    transmission_settings(work / "transmission-seeder", "127.0.0.4", 51415, 9091, BENCH.path.parent)
    transmission = background.start(["transmission-daemon", "--foreground", "--config-dir",
                                     str(work / "transmission-seeder")], work / "transmission-seeder.log")
    wait_until(lambda: transmission_remote(9091, "--list") is not None, "the Transmission seeder's RPC")
    transmission_remote(9091, "--add", str(BENCH.torrent), "--download-dir", str(BENCH.path.parent))
    run(str(REPO / "scripts/swarm.sh"), "wait-for-seed", str(swarm), str(transmission.pid), "3")
    return swarm


def stop_aria2_seeder(swarm):
    """Leaves the tracker alone in the swarm."""
    pid_file = swarm / "seeder.pid"
    os.kill(int(pid_file.read_text()), signal.SIGTERM)
    pid_file.unlink()


# ------------------------------------------------------------- the downloaders

class Downloader:
    """One run of a program from its start until it holds the whole payload.
    A program that does not end by itself once it has the payload (a daemon)
    says when it is done, and is stopped then."""

    name = ""
    exits_when_done = True

    def __init__(self, work, download_dir):
        self.work = work
        self.download_dir = download_dir
        self.run = None

    def start(self):
        """Starts the program; returns its Measured run."""
        raise NotImplementedError

    def done(self):
        return self.run.process.poll() is not None

    def stop(self):
        if not self.exits_when_done:
            self.run.signal_child(signal.SIGTERM)


class PackFetch(Downloader):
    name = "PackFetch (ours)"
    program = BENCH.program

    def start(self):
        shutil.copy(self.program, self.work / "packfetch")
        return Measured([str(self.work / "packfetch"), "--headless", "--quit-when-done", "--save-path",
                         str(self.download_dir)], self.work / "packfetch.log")


class Aria2(Downloader):
    name = "aria2c"

    def start(self):
        return Measured(["aria2c", f"--dir={self.download_dir}", "--seed-time=0", "--interface=127.0.0.5",
                         "--listen-port=51420", "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
                         "--enable-peer-exchange=false", "--bt-tracker-interval=2", "--file-allocation=falloc",
                         "--summary-interval=0", "--console-log-level=warn", str(BENCH.torrent)],
                        self.work / "aria2c.log")


class Transmission(Downloader):
    name = "Transmission"
    exits_when_done = False
    rpc_port = 9092

    def start(self):
        transmission_settings(self.work / "transmission", "127.0.0.6", 51421, self.rpc_port, self.download_dir)
        measured = Measured(["transmission-daemon", "--foreground", "--config-dir", str(self.work / "transmission")],
                            self.work / "transmission.log")
        wait_until(lambda: transmission_remote(self.rpc_port, "--list") is not None, "Transmission's RPC", 60)
        transmission_remote(self.rpc_port, "--add", str(BENCH.torrent), "--download-dir", str(self.download_dir))
        return measured

    def done(self):
        info = transmission_remote(self.rpc_port, "-t", "1", "--info") or ""
        return "Percent Done: 100%" in info


class QBittorrent(Downloader):
    name = "qBittorrent-nox"
    exits_when_done = False
    webui_port = 8081

    def start(self):
        qbittorrent_profile(self.work / "qbittorrent", "127.0.0.7", 51422, self.webui_port)
        measured = Measured(["qbittorrent-nox", f"--profile={self.work / 'qbittorrent'}"],
                            self.work / "qbittorrent.log")
        api = f"http://127.0.0.1:{self.webui_port}/api/v2"
        wait_until(lambda: http_get(f"{api}/app/version") is not None, "qBittorrent's Web UI", 60)
        qbittorrent_add(self.webui_port, BENCH.torrent, self.download_dir)
        return measured

    def done(self):
        torrents = json.loads(http_get(f"http://127.0.0.1:{self.webui_port}/api/v2/torrents/info") or "[]")
        return bool(torrents) and torrents[0]["progress"] >= 1.0 \
            and torrents[0]["state"] in ("uploading", "stalledUP", "queuedUP", "forcedUP")


OTHERS = [Aria2, Transmission, QBittorrent]


def our_variants(disk_io_choices, other_builds):
    """Our program as built by default, or once per disk access choice; then
    each other build named on the command line."""
    def variant(number, label, program):  # the class name names the downloader's work folder
        return type(f"PackFetch_{number}", (PackFetch,), {"name": f"PackFetch ({label})", "program": program})
    ours = [variant(number, choice, BENCH.variant_program(choice))
            for number, choice in enumerate(disk_io_choices)] or [PackFetch]
    return ours + [variant(len(ours) + number, label, Path(program).resolve())
                   for number, (label, program) in enumerate(other_builds)]


def download_once(kind, round_dir, expected_sha1):
    work = round_dir / kind.__name__
    download_dir = work / "download"
    download_dir.mkdir(parents=True)
    downloader = kind(work, download_dir)
    measured = downloader.run = downloader.start()
    while not downloader.done():
        measured.sample()
        if measured.process.poll() is not None and not downloader.exits_when_done:
            raise RuntimeError(f"{kind.name} ended before it finished; see {work}")
        if time.monotonic() - measured.started > 900:
            raise RuntimeError(f"{kind.name} did not finish within 15 minutes; see {work}")
        time.sleep(POLL)
    wall = time.monotonic() - measured.started
    downloader.stop()
    cpu, max_rss = measured.finish()
    if measured.process.returncode != 0 and downloader.exits_when_done:
        raise RuntimeError(f"{kind.name} failed; see {work}")
    verified = file_sha1(download_dir / BENCH.name) == expected_sha1
    shutil.rmtree(download_dir)  # frees the page cache the next downloader would otherwise compete with
    run("sync")
    return {"wall": wall, "cpu": cpu, "max_rss": max_rss, "anon": measured.peak_anon_kib, "ok": verified}


# ------------------------------------------------------------ our extra costs

def idle_cost(work, seconds, program):
    """CPU seconds per minute while our program seeds with no peer at all."""
    folder = work / "idle"
    folder.mkdir()
    os.link(BENCH.path, folder / BENCH.name)
    shutil.copy(program, work / "packfetch-idle")
    with open(work / "idle.log", "wb") as out:
        process = subprocess.Popen([str(work / "packfetch-idle"), "--headless", "--verbose", "--save-path",
                                    str(folder)], stdout=out, stderr=subprocess.STDOUT)
    try:
        wait_until(lambda: "now state:seeding" in (work / "idle.log").read_text(errors="replace"), "seeding", 120)
        time.sleep(2)  # let the start-up's announces and checks settle
        before = cpu_seconds(process.pid)
        time.sleep(seconds)
        used = cpu_seconds(process.pid) - before
    finally:
        process.send_signal(signal.SIGINT)
        process.wait(60)
    return used * 60 / seconds


def peak_rss_kib(pid):
    found = re.search(r"^VmHWM:\s+(\d+) kB", Path(f"/proc/{pid}/status").read_text(), re.M)
    return int(found.group(1)) if found else 0


def restart_cost(work, program):
    """Seconds from start to downloading after a quit halfway, and the peak RSS
    until then: with resume data, then after a full recheck."""
    folder = work / "restart"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    shutil.copy(program, work / "packfetch-restart")
    output = work / "restart.log"

    def start(download_limit):
        out = open(output, "wb")
        started = time.monotonic()
        process = subprocess.Popen([str(work / "packfetch-restart"), "--headless", "--verbose", "--save-path",
                                    str(folder), "--download-limit", str(download_limit)],
                                   stdout=out, stderr=subprocess.STDOUT)
        return process, started, out

    def quit_program(process, out):
        process.send_signal(signal.SIGINT)
        process.wait(60)
        out.close()

    def text():
        return output.read_text(errors="replace")

    # Limited to 50 MB/s, so that the quit lands halfway and not after the end.
    process, _, out = start(50000)
    wait_until(lambda: any(int(p) >= 50 for p in re.findall(r"進度:(\d+)%", text())), "half the download", 300)
    quit_program(process, out)

    timings = {}
    for kind in ("resume data", "full recheck"):
        if kind == "full recheck":
            for resume in folder.glob("*.resume"):
                resume.unlink()
        process, started, out = start(0)
        wait_until(lambda: "now state:downloading" in text(), "downloading again", 300)
        timings[kind] = time.monotonic() - started
        timings[kind + " peak"] = peak_rss_kib(process.pid)
        quit_program(process, out)
    return timings


# ------------------------------------------------------------------ the limits

def sha1_rate():
    file_sha1(BENCH.path)  # warm the page cache
    started = time.monotonic()
    file_sha1(BENCH.path)
    return BENCH.size / (time.monotonic() - started)


def write_rate(work):
    target = work / "write-test"
    block = os.urandom(8 * 1024 * 1024)
    started = time.monotonic()
    with open(target, "wb") as f:
        for _ in range(BENCH.size // len(block)):
            f.write(block)
        f.flush()
        os.fsync(f.fileno())
    elapsed = time.monotonic() - started
    target.unlink()
    return BENCH.size / elapsed


# ------------------------------------------------------------------ the report

def report(downloaders, results, rounds, limits, idle, restarts):
    ours = statistics.median(r["wall"] for r in results[downloaders[0].name])
    lines = [
        f"Machine: {machine()}. Payload 1 GiB, 8 MiB pieces; {rounds} rounds, downloaders in rotating order;",
        "seeders: aria2c, a tuned libtorrent seeder and Transmission, each on its own loopback address.",
        "",
        "| downloader | median wall | throughput | CPU s | peak RSS (VmHWM) | peak RssAnon | time / ours | all verified |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for kind in downloaders:
        runs = results[kind.name]
        wall = statistics.median(r["wall"] for r in runs)
        lines.append(
            f"| {kind.name} | {wall:.2f} s | {mib(BENCH.size / wall):.0f} MiB/s "
            f"| {statistics.median(r['cpu'] for r in runs):.2f} "
            f"| {statistics.median(r['max_rss'] for r in runs) / 1024:.0f} MiB "
            f"| {max(r['anon'] for r in runs) / 1024:.0f} MiB | {wall / ours:.2f} "
            f"| {'yes' if all(r['ok'] for r in runs) else 'NO'} |")
    lines += [
        "",
        "Each run, wall seconds: " + "; ".join(
            f"{kind.name} " + ", ".join(f"{r['wall']:.2f}" for r in results[kind.name]) for kind in downloaders),
        "",
        "| machine limit | rate |",
        "|---|---|",
        f"| SHA-1 of the payload (one core, page cache) | {mib(limits['sha1']):.0f} MiB/s |",
        f"| sequential write of 1 GiB with fsync, same disk | {mib(limits['write']):.0f} MiB/s |",
        "",
        f"{downloaders[0].name} seeding with no peer: {idle:.3f} CPU seconds per minute.",
        "",
        "Restarting after a quit at half the download, start to downloading (peak RSS until then):",
        "",
    ]
    for name, restart in restarts.items():
        lines.append(f"- {name}: {restart['resume data']:.2f} s with resume data "
                     f"({restart['resume data peak'] / 1024:.0f} MiB), {restart['full recheck']:.2f} s "
                     f"with a full recheck ({restart['full recheck peak'] / 1024:.0f} MiB)")
    return "\n".join(lines)


def benchmark(rounds, idle_seconds, downloaders):
    expected = BENCH.sha1()
    work = CACHE / "run"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir()
    os.chmod(work, 0o755)
    background = Background()
    swarm = None
    try:
        swarm = start_swarm(background, work)
        results = {kind.name: [] for kind in downloaders}
        for number in range(rounds):
            shift = number % len(downloaders)
            for kind in downloaders[shift:] + downloaders[:shift]:
                result = download_once(kind, work / f"round{number + 1}", expected)
                log(f"round {number + 1}: {kind.name} {result['wall']:.2f} s, {result['cpu']:.2f} CPU s"
                    + ("" if result["ok"] else ", PAYLOAD WRONG"))
                results[kind.name].append(result)
        restarts = {}
        for kind in downloaders:
            if issubclass(kind, PackFetch):
                log(f"restart cost of {kind.name}...")
                restarts[kind.name] = restart_cost(work, kind.program)
        background.stop_all()
        stop_aria2_seeder(swarm)
        log(f"idle cost over {idle_seconds} s...")
        idle = idle_cost(work, idle_seconds, downloaders[0].program)
        limits = {"sha1": sha1_rate(), "write": write_rate(work)}
    finally:
        background.stop_all()
        if swarm is not None:
            run(str(REPO / "scripts/swarm.sh"), "stop", str(swarm))
    print(report(downloaders, results, rounds, limits, idle, restarts))
    shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--idle-seconds", type=int, default=60)
    parser.add_argument("--disk-io", type=lambda text: text.split(","), default=[],
                        help="our program once per choice: pread, pwrite, posix, mmap")
    parser.add_argument("--program", action="append", default=[], metavar="NAME=PATH",
                        type=lambda text: tuple(text.split("=", 1)),
                        help="another build of our program, with the same torrent built in")
    parser.add_argument("--ours-only", action="store_true")
    arguments = parser.parse_args()
    if not os.environ.get("PACKFETCH_ISOLATED"):
        BENCH.prepare()
        BENCH.build_variants(arguments.disk_io)
        reexec_isolated(__file__, sys.argv[1:])
    downloaders = our_variants(arguments.disk_io, arguments.program) + ([] if arguments.ours_only else OTHERS)
    benchmark(arguments.rounds, arguments.idle_seconds, downloaders)


if __name__ == "__main__":
    main()
