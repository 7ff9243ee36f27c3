#!/usr/bin/python3
"""A game installer of today's size: a folder of four files (setup.exe, two
data files of 0.6 and 0.45 times SIZE, a small text), 4 MiB pieces, served by
a libtorrent seeder and opentracker on loopback, downloaded by our program in
the terminal mode, for each kind of torrent asked for (v1, hybrid, v2).

Measured for each kind: the download's rate; a clean restart at 30 % and of a
complete download (until it downloads again for good, after any check
of the files, or seeds again); a restart after SIGKILL at 30 % and at 90 %
(the same, and the payload's SHA-1 once complete); a full check of the complete payload without its resume file
(from cold caches); the resume file's size at 30 % and once complete; the
peak resident size (VmHWM) of every run. Beside them, what the machine can do:
reading the files (cat), and hashing them (sha1sum, sha256sum), from cold
caches.

    bench/large-installer.py [--size-gib 10] [--kinds v1,hybrid] [--source DIR] [--label NAME]
                             [--settings NAME=VALUE,...] [--only-check]

--source builds the program from another checkout (an older commit, for a
before-and-after); --settings builds it with libtorrent settings on top of its
own, to try them; --only-check measures the full check alone (after one
download, into a folder every build then checks). Runs as root (it drops the
page cache) in a private network namespace; needs about 2.2 times SIZE of free
disk, and leaves only the payload behind (and, with --only-check, the folder it
checked).
"""
import argparse
import hashlib
import os
import re
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from benchlib import CACHE, REPO, keystream_file, log, reexec_isolated, run  # noqa: E402

FOLDER = "遊戲安裝檔"
PIECE = 4 << 20
GIB = 1 << 30
MIB = 1 << 20
TRACKER = "http://127.0.0.1:6969/announce"


def layout(size_gib):
    """The installer's files and their sizes."""
    return [("setup.exe", 64 * MIB), ("data1.bin", int(0.6 * size_gib * GIB)),
            ("data2.bin", int(0.45 * size_gib * GIB) - 64 * MIB), ("readme.txt", 4096)]


def make_payload(root, size_gib):
    folder = root / FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    for index, (name, size) in enumerate(layout(size_gib)):
        keystream_file(folder / name, size, f"{index + 1:032x}")
    return folder


def file_digests(folder, names):
    digests = {}
    for name in names:
        digest = hashlib.sha1()
        with open(folder / name, "rb") as f:
            while chunk := f.read(8 * MIB):
                digest.update(chunk)
        digests[name] = digest.hexdigest()
    return digests


def drop_caches():
    os.sync()
    Path("/proc/sys/vm/drop_caches").write_text("3\n")


def timed(command):
    drop_caches()
    start = time.monotonic()
    run(*command, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


class Run:
    """Our program in the terminal mode, saving into FOLDER: its log lines and
    status lines with the moment each arrived, and its peak resident size."""

    def __init__(self, program, folder):
        self.started = time.monotonic()
        self.process = subprocess.Popen([str(program), "--headless", "--verbose", "--save-path", str(folder)],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = []  # (seconds since start, text)
        self.percent = 0
        self.peak_kib = 0
        self.lock = threading.Lock()
        for stream in (self.process.stdout, self.process.stderr):
            threading.Thread(target=self.read, args=(stream,), daemon=True).start()
        threading.Thread(target=self.watch_memory, daemon=True).start()

    def read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append((time.monotonic() - self.started, line.rstrip("\n")))
                found = re.match(r"進度:(\d+)%", line)
                if found:
                    self.percent = int(found.group(1))
                elif "成為種子" in line:  # seeding: a fast download may print no line in between
                    self.percent = 100

    def watch_memory(self):
        status = Path(f"/proc/{self.process.pid}/status")
        while self.process.poll() is None:
            try:
                found = re.search(r"^VmHWM:\s+(\d+) kB", status.read_text(), re.M)
                self.peak_kib = max(self.peak_kib, int(found.group(1)))
            except (OSError, AttributeError):
                pass
            time.sleep(0.2)

    def when(self, text):
        """Seconds after the start at which a line holding TEXT came, or None."""
        with self.lock:
            return next((at for at, line in self.lines if text in line), None)

    def wait_for(self, condition, what, timeout=3600):
        deadline = time.monotonic() + timeout
        while not condition():
            if self.process.poll() is not None:
                raise RuntimeError(f"the program ended ({self.process.returncode}) before {what}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"timed out waiting for {what}")
            time.sleep(0.05)

    def wait_for_line(self, *texts, timeout=3600):
        """Seconds after the start at which the first line holding one of TEXTS came."""
        def first():
            found = [at for at in map(self.when, texts) if at is not None]
            return min(found) if found else None
        self.wait_for(lambda: first() is not None, " or ".join(texts), timeout)
        return first()

    def downloading_again(self):
        """Seconds after the start at which the torrent was last seen to turn
        to downloading before it finished: a check of the files in between
        (checking_files, then downloading again) counts in full."""
        finished = self.wait_for_line("now state:finished", "now state:seeding")
        with self.lock:
            turns = [at for at, line in self.lines if "now state:downloading" in line and at <= finished]
        return turns[-1] if turns else finished

    def stop(self, sig=signal.SIGINT):
        self.process.send_signal(sig)
        self.process.wait(timeout=300)
        return self.peak_kib


class Kind:
    def __init__(self, kind, payload_root, size_gib, source, label, settings):
        self.kind = kind
        self.work = CACHE / f"large-{size_gib}" / label / kind
        self.torrent = CACHE / f"large-{size_gib}" / f"{kind}.torrent"
        self.payload_root = payload_root
        self.build = CACHE / f"large-build-{label}-{kind}"
        self.program = self.build / "qt/packfetch"
        self.source = source
        self.settings = settings
        self.results = {}

    def prepare(self):
        if not self.torrent.exists():
            log(f"making the {self.kind} torrent")
            run(str(REPO / "tools/make-torrent.py"), "--kind", self.kind, "--piece-size", str(PIECE),
                "--tracker", TRACKER, str(self.payload_root / FOLDER), str(self.torrent), stdout=subprocess.DEVNULL)
        log(f"building {self.program} from {self.source}")
        env = dict(os.environ, PACKFETCH_BUILD_DIR=str(self.build), PACKFETCH_BUILD_TARGET="packfetch")
        run(str(self.source / "scripts/build.sh"), f"-DPACKFETCH_TORRENT={self.torrent}", "-DBUILD_TESTING=OFF",
            f"-DPACKFETCH_TRIAL_SETTINGS={self.settings}", env=env, stdout=subprocess.DEVNULL)

    def folder(self, name):
        folder = self.work / name
        run("rm", "-rf", str(folder))
        folder.mkdir(parents=True)
        return folder

    def resume_size(self, folder):
        resume = folder / (FOLDER + ".resume")
        return resume.stat().st_size if resume.exists() else 0

    def note_peak(self, kib, run):
        """The peak resident size of one RUN, and of all."""
        self.results["peak MiB"] = max(self.results.get("peak MiB", 0), kib / 1024)
        self.results.setdefault("peak MiB by run", {})[run] = round(kib / 1024)

    def full_check(self, folder, size):
        """A full check of the complete payload in FOLDER, its resume file gone, from cold caches."""
        (folder / (FOLDER + ".resume")).unlink(missing_ok=True)
        drop_caches()
        check = Run(self.program, folder)
        checking = check.wait_for_line("now state:checking_files")
        self.results["full check s"] = check.wait_for_line("now state:seeding") - checking
        self.results["full check MB/s"] = size / 1e6 / self.results["full check s"]
        self.note_peak(check.stop(), "full check")

    def run_check(self, size):
        """The full check alone, of a payload downloaded once before (or now): one
        folder for every build checked, which the check leaves as it found it."""
        folder = self.work.parent.parent / f"check-{self.kind}"
        if not (folder / FOLDER / "readme.txt").exists():
            swarm = self.work / "swarm"
            run(str(REPO / "scripts/swarm.sh"), "start", str(swarm), str(self.torrent), str(self.payload_root),
                "libtorrent")
            try:
                run("rm", "-rf", str(folder))
                folder.mkdir(parents=True)
                download = Run(self.program, folder)
                download.wait_for_line("now state:seeding")
                download.stop()
            finally:
                run(str(REPO / "scripts/swarm.sh"), "stop", str(swarm))
        self.full_check(folder, size)
        return self.results

    def run_all(self, digests, size):
        r = self.results
        swarm = self.work / "swarm"
        run(str(REPO / "scripts/swarm.sh"), "start", str(swarm), str(self.torrent), str(self.payload_root),
            "libtorrent")
        try:
            # The download, closed at 30 %, and a clean restart that completes it.
            folder = self.folder("clean")
            first = Run(self.program, folder)
            began = first.wait_for_line("now state:downloading")
            first.wait_for(lambda: first.percent >= 30, "30 %")
            r["download MB/s"] = 0.30 * size / 1e6 / (time.monotonic() - first.started - began)
            self.note_peak(first.stop(), "download to 30 %")
            r["resume at 30 % kB"] = self.resume_size(folder) / 1000
            again = Run(self.program, folder)
            r["clean restart at 30 % s"] = again.downloading_again()
            r["clean restart checked"] = again.when("now state:checking_files") is not None
            time.sleep(3)  # the completion's resume save
            self.note_peak(again.stop(), "restart to complete")
            r["resume complete kB"] = self.resume_size(folder) / 1000
            r["payload right"] = file_digests(folder / FOLDER, digests) == digests
            complete = Run(self.program, folder)
            r["restart complete s"] = complete.wait_for_line("now state:seeding")
            r["restart complete: first engine line s"] = complete.when("save_path_str:")
            self.note_peak(complete.stop(), "restart complete")

            self.full_check(folder, size)
            run("rm", "-rf", str(folder))

            # SIGKILL at 30 % or 90 % once a resume file is there, and at 30 %
            # whether one is there or not (a crash early in a fast download).
            for percent, name in ((30, "30 %"), (90, "90 %"), (30, "30 % (any resume file)")):
                folder = self.folder("crash")
                crashed = Run(self.program, folder)
                wait_resume = "any" not in name
                crashed.wait_for(lambda: crashed.percent >= percent and (not wait_resume or self.resume_size(folder) > 0),
                                 f"{percent} %" + (" and a resume file" if wait_resume else ""))
                self.note_peak(crashed.stop(signal.SIGKILL), f"download to {name}, killed")
                restart = Run(self.program, folder)
                r[f"restart after crash at {name} s"] = restart.downloading_again()
                r[f"crash at {name}: checked in full"] = restart.when("now state:checking_files") is not None
                # Claims are sent to peers only once checked: until then the restart serves what it downloads.
                claims = restart.wait_for_line("pieces the resume file claimed are whole", "corrupt data in",
                                               "now state:seeding")
                if restart.when("pieces the resume file claimed") is not None:
                    r[f"crash at {name}: claims checked s"] = claims
                restart.wait_for_line("now state:seeding")
                r[f"crash at {name}: right when complete"] = \
                    file_digests(folder / FOLDER, digests) == digests
                self.note_peak(restart.stop(), f"restart after the crash at {name}")
                run("rm", "-rf", str(folder))
        finally:
            run(str(REPO / "scripts/swarm.sh"), "stop", str(swarm))
        return r


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size-gib", type=int, default=10)
    parser.add_argument("--kinds", default="v1,hybrid")
    parser.add_argument("--source", type=Path, default=REPO)
    parser.add_argument("--label", default="ours")
    parser.add_argument("--settings", default="")
    parser.add_argument("--only-check", action="store_true")
    args = parser.parse_args()
    if os.environ.get("PACKFETCH_ISOLATED") != "1":
        reexec_isolated(__file__, sys.argv[1:])

    payload_root = CACHE / f"large-{args.size_gib}" / "seed"
    folder = make_payload(payload_root, args.size_gib)
    names = [name for name, _ in layout(args.size_gib)]
    size = sum(size for _, size in layout(args.size_gib))
    digests_file = payload_root / "digests"
    if not digests_file.exists():
        digests_file.write_text(repr(file_digests(folder, names)))
    digests = eval(digests_file.read_text())  # noqa: S307 - written just above
    files = [str(folder / name) for name in names]
    limits = {"cat s": timed(["cat", *files])}
    if not args.only_check:
        limits.update({"sha1sum s": timed(["sha1sum", *files]), "sha256sum s": timed(["sha256sum", *files])})
    print(f"payload {size / GIB:.2f} GiB in {len(names)} files; from cold caches: "
          + ", ".join(f"{key} {value:.1f}" for key, value in limits.items())
          + f" ({size / 1e6 / limits['cat s']:.0f} MB/s read)", flush=True)

    for kind in args.kinds.split(","):
        measured = Kind(kind, payload_root, args.size_gib, args.source.resolve(), args.label, args.settings)
        measured.prepare()
        results = measured.run_check(size) if args.only_check else measured.run_all(digests, size)
        print(f"{args.label} {kind}:", flush=True)
        for key, value in results.items():
            print(f"  {key}: {value:.2f}" if isinstance(value, float) else f"  {key}: {value}", flush=True)


if __name__ == "__main__":
    main()
