#!/usr/bin/python3
"""A game installer on a player's hard disk: a 10 GiB installer of five files
(one of 4.5 GiB), 4 MiB pieces, downloaded from a fast libtorrent seeder on
loopback into a fresh ext4 of its own on a loop device that the kernel's block
I/O throttle holds to what a 7200 rpm disk does (150 MB/s and 200 operations a
second, each way), then checked, all from cold caches, by ours,
qBittorrent-nox and aria2c in one run, for each kind of torrent asked for.

    bench/hard-disk.py [--kinds v1,hybrid] [--clients ours,qbittorrent,aria2c] [--unlimited] [--source DIR]

Reported for each client and kind: the download until it is on the disk (the
client calls it complete, then the file system is synced), a full check of
the complete installer without its resume data (ours: its resume file
removed; qBittorrent: a recheck; aria2c: --check-integrity), and for ours the
check of what a resume file claims that no longer vouches for the installer
(after a crash, or another program's change: here every file touched), each
with what the disk did (its reads, or for a download its writes: operations,
their mean size, operations a second, from /sys/block/loopN/stat); beside them, reading the files with cat. With
--unlimited the disk is not throttled (a fast SSD's case, the page cache
emptied before each step); --source builds ours from another checkout (an
older commit, for a before-and-after). The other programs run as a player
runs them: their defaults, but for what keeps them off the DHT.

Runs as root (loop devices, the throttle, the page cache) in a private
network namespace; needs about 25 GiB of free disk, and leaves only the
payload and its torrents behind (in the benchmarks' cache folder).
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

from benchlib import CACHE, REPO, keystream_file, log, machine, reexec_isolated, run, wait_until
from qbittorrent import http_get, http_post, qbittorrent_add, qbittorrent_profile

FOLDER = "遊戲安裝檔"
MIB, GIB = 1 << 20, 1 << 30
PIECE = 4 * MIB
LAYOUT = [("setup.exe", 64 * MIB), ("data1.bin", int(4.5 * GIB)), ("data2.bin", int(2.5 * GIB)),
          ("data3.bin", 3 * GIB - 64 * MIB), ("readme.txt", 4096)]
SIZE = sum(size for _, size in LAYOUT)
RATE, OPERATIONS = 150_000_000, 200  # each way
TRACKER = "http://127.0.0.1:6969/announce"
WORK = CACHE / "hard-disk"
DONE_TEXT = "已經下載完成"


def drop_caches():
    os.sync()
    Path("/proc/sys/vm/drop_caches").write_text("3\n")


class Disk:
    """ext4 on a loop device over a sparse image, throttled to a hard disk's rates."""

    def __init__(self, limited):
        self.image = WORK / "disk.img"
        self.mount = WORK / "mnt"
        self.image.unlink(missing_ok=True)
        with open(self.image, "wb") as image:
            image.truncate(SIZE + 4 * GIB)
        run("mkfs.ext4", "-q", "-F", str(self.image))
        self.device = subprocess.run(["losetup", "--find", "--show", str(self.image)], check=True,
                                     capture_output=True, text=True).stdout.strip()
        self.mount.mkdir(parents=True, exist_ok=True)
        run("mount", self.device, str(self.mount))
        self.number = Path(f"/sys/block/{Path(self.device).name}/dev").read_text().strip()
        self.limited = limited
        if limited:
            self.throttle(RATE, OPERATIONS)

    def throttle(self, rate, operations):
        """On cgroup v1 the rules go on the root group, which is charged for the
        write-back of every process; on v2 on this process's group."""
        v1 = Path("/sys/fs/cgroup/blkio")
        if v1.is_dir():
            for kind, value in (("bps", rate), ("iops", operations)):
                for way in ("read", "write"):
                    (v1 / f"blkio.throttle.{way}_{kind}_device").write_text(f"{self.number} {value}\n")
        else:
            group = Path("/sys/fs/cgroup") / Path("/proc/self/cgroup").read_text().split("::")[-1].strip().lstrip("/")
            limits = "max" if rate == 0 else f"rbps={rate} wbps={rate} riops={operations} wiops={operations}"
            (group / "io.max").write_text(f"{self.number} {limits}\n")

    def reads(self):
        """Read operations, bytes read, write operations and bytes written so far."""
        fields = Path(f"/sys/block/{Path(self.device).name}/stat").read_text().split()
        return int(fields[0]), int(fields[2]) * 512, int(fields[4]), int(fields[6]) * 512

    def cold(self):
        drop_caches()
        return self.reads()

    def remove(self):
        if self.limited:
            self.throttle(0, 0)
        subprocess.run(["umount", str(self.mount)])
        subprocess.run(["losetup", "-d", self.device])
        self.image.unlink(missing_ok=True)


def disk_pattern(before, after, seconds):
    """What the disk did: its reads or its writes, whichever it did more of."""
    kind = "read" if after[1] - before[1] >= after[3] - before[3] else "write"
    at = 0 if kind == "read" else 2
    operations = after[at] - before[at]
    return {f"{kind}s": operations, f"KiB a {kind}": round((after[at + 1] - before[at + 1]) / max(1, operations) / 1024),
            f"{kind}s a second": round(operations / seconds)}


class Timed:
    """A step from cold caches: its seconds and what the disk read meanwhile."""

    def __init__(self, disk):
        self.disk = disk
        self.before = disk.cold()
        self.started = time.monotonic()

    def end(self):
        seconds = time.monotonic() - self.started
        return {"s": round(seconds, 1), "MB/s": round(SIZE / 1e6 / seconds), **disk_pattern(
            self.before, self.disk.reads(), seconds)}


def wait_for_text(path, text, timeout=3600):
    wait_until(lambda: path.exists() and text in path.read_text(errors="replace"), f"'{text}' in {path}", timeout)


def sync(folder):
    run("sync", "--file-system", str(folder))


class Ours:
    name = "ours"

    def __init__(self, torrent, program):
        self.program = program

    def run(self, folder, log_path):
        return subprocess.Popen([str(self.program), "--headless", "--verbose", "--save-path", str(folder)],
                                stdout=open(log_path, "wb"), stderr=subprocess.STDOUT)

    def measure(self, disk, folder):
        results = {}
        timed = Timed(disk)
        process = self.run(folder, WORK / "ours-download.log")
        wait_for_text(WORK / "ours-download.log", DONE_TEXT)
        sync(folder)
        results["download until on disk"] = timed.end()
        process.send_signal(signal.SIGINT)
        process.wait()

        (folder / (FOLDER + ".resume")).unlink()
        log_path = WORK / "ours-check.log"
        timed = Timed(disk)
        process = self.run(folder, log_path)
        wait_for_text(log_path, "now state:checking_files")
        wait_for_text(log_path, "now state:seeding")
        results["full check"] = timed.end()
        time.sleep(2)  # its resume file
        process.send_signal(signal.SIGINT)
        process.wait()

        for path in (folder / FOLDER).iterdir():
            path.touch()
        log_path = WORK / "ours-claims.log"
        timed = Timed(disk)
        process = self.run(folder, log_path)
        wait_for_text(log_path, "pieces the resume file claimed are whole")
        results["claims check"] = timed.end()
        process.send_signal(signal.SIGINT)
        process.wait()
        return results


class QBittorrent:
    name = "qBittorrent"
    webui = 8081

    def __init__(self, torrent, program):
        self.torrent_file = torrent
        self.api = f"http://127.0.0.1:{self.webui}/api/v2"

    def torrent(self):
        torrents = json.loads(http_get(f"{self.api}/torrents/info") or "[]")
        return torrents[0] if torrents else None

    def seeding(self):
        torrent = self.torrent()
        return torrent is not None and torrent["progress"] >= 1.0 and torrent["state"] in (
            "uploading", "stalledUP", "queuedUP", "forcedUP")

    def measure(self, disk, folder):
        results = {}
        profile = WORK / "qbittorrent"
        shutil.rmtree(profile, ignore_errors=True)
        qbittorrent_profile(profile, "127.0.0.1", 51430, self.webui)
        timed = Timed(disk)
        process = subprocess.Popen(["qbittorrent-nox", f"--profile={profile}"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: http_get(f"{self.api}/app/version") is not None, "qBittorrent's Web UI", 60)
            qbittorrent_add(self.webui, self.torrent_file, folder)
            wait_until(self.seeding, "qBittorrent's download", 3600)
            sync(folder)
            results["download until on disk"] = timed.end()
            infohash = self.torrent()["hash"]
            timed = Timed(disk)
            http_post(f"{self.api}/torrents/recheck", f"hashes={infohash}")
            wait_until(lambda: self.torrent()["state"].startswith("checking"), "qBittorrent's check to begin", 60)
            wait_until(self.seeding, "qBittorrent's check", 3600)
            results["full check"] = timed.end()
        finally:
            http_post(f"{self.api}/app/shutdown", "")
            process.wait(timeout=120)
        return results


class Aria2c:
    name = "aria2c"

    def __init__(self, torrent, program):
        self.torrent_file = torrent

    def command(self, folder, *options):
        return ["aria2c", f"--dir={folder}", "--seed-time=0", "--listen-port=51440", "--enable-dht=false",
                "--enable-dht6=false", "--bt-enable-lpd=false", "--enable-peer-exchange=false",
                "--summary-interval=0", "--console-log-level=warn", *options,
                str(self.torrent_file)]

    def measure(self, disk, folder):
        results = {}
        timed = Timed(disk)
        run(*self.command(folder), stdout=subprocess.DEVNULL)
        sync(folder)
        results["download until on disk"] = timed.end()
        timed = Timed(disk)
        run(*self.command(folder, "--check-integrity=true"), stdout=subprocess.DEVNULL)
        results["full check"] = timed.end()
        return results


CLIENTS = {"ours": Ours, "qbittorrent": QBittorrent, "aria2c": Aria2c}


def prepare(kind, seed_root, source):
    torrent = WORK / f"{kind}.torrent"
    if not torrent.exists():
        run(str(REPO / "tools/make-torrent.py"), "--kind", kind, "--piece-size", str(PIECE), "--tracker", TRACKER,
            str(seed_root / FOLDER), str(torrent), stdout=subprocess.DEVNULL)
    build = WORK / f"build-{source.name}-{kind}"
    env = dict(os.environ, PACKFETCH_BUILD_DIR=str(build), PACKFETCH_BUILD_TARGET="packfetch")
    run(str(source / "scripts/build.sh"), f"-DPACKFETCH_TORRENT={torrent}", "-DBUILD_TESTING=OFF", env=env,
        stdout=subprocess.DEVNULL)
    return torrent, build / "qt/packfetch"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--kinds", default="v1,hybrid")
    parser.add_argument("--clients", default="ours,qbittorrent,aria2c")
    parser.add_argument("--unlimited", action="store_true")
    parser.add_argument("--source", type=Path, default=REPO)
    args = parser.parse_args()
    if os.environ.get("PACKFETCH_ISOLATED") != "1":
        reexec_isolated(__file__, sys.argv[1:])

    seed_root = WORK / "seed"
    (seed_root / FOLDER).mkdir(parents=True, exist_ok=True)
    for index, (name, size) in enumerate(LAYOUT):
        keystream_file(seed_root / FOLDER / name, size, f"{index + 0x48:032x}")
    os.chmod(CACHE, 0o755)
    os.chmod(WORK, 0o755)  # the tracker drops root and reads its files in here
    print(f"Machine: {machine()}. Installer {SIZE / GIB:.2f} GiB in {len(LAYOUT)} files, {PIECE // MIB} MiB pieces; "
          + ("the disk unlimited" if args.unlimited else f"the disk held to {RATE // 1_000_000} MB/s and "
             f"{OPERATIONS} operations a second each way") + ".", flush=True)
    disk = Disk(not args.unlimited)
    try:
        files = [str(disk.mount / "cat" / name) for name, _ in LAYOUT]
        (disk.mount / "cat").mkdir()
        for name, _ in LAYOUT:
            shutil.copy(seed_root / FOLDER / name, disk.mount / "cat" / name)
        sync(disk.mount)
        timed = Timed(disk)
        run("cat", *files, stdout=subprocess.DEVNULL)
        print(f"cat of the files: {timed.end()}", flush=True)
        shutil.rmtree(disk.mount / "cat")
        for kind in args.kinds.split(","):
            torrent, program = prepare(kind, seed_root, args.source.resolve())
            swarm = WORK / "swarm"
            run(str(REPO / "scripts/swarm.sh"), "start", str(swarm), str(torrent), str(seed_root), "libtorrent")
            try:
                for name in args.clients.split(","):
                    if name == "aria2c" and kind != "v1":
                        # aria2c 1.36 hashes a hybrid torrent's info wrongly: no tracker or peer knows it.
                        print(f"aria2c {kind}: left out, it cannot take a hybrid torrent", flush=True)
                        continue
                    client = CLIENTS[name](torrent, program)
                    folder = disk.mount / name
                    folder.mkdir()
                    log(f"{name}, {kind}...")
                    label = client.name if name != "ours" or args.source.resolve() == REPO else f"ours ({args.source})"
                    for step, figures in client.measure(disk, folder).items():
                        print(f"{label} {kind} {step}: {figures}", flush=True)
                    shutil.rmtree(folder)
                    sync(disk.mount)
            finally:
                run(str(REPO / "scripts/swarm.sh"), "stop", str(swarm))
    finally:
        disk.remove()


if __name__ == "__main__":
    main()
