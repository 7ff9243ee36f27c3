"""What the benchmarks share: a deterministic payload and its torrent, a build
of our program with that torrent built in, and small process helpers."""
import hashlib
import os
import platform
import re
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
CACHE = Path(os.environ.get("PACKFETCH_BENCH_DIR", "/var/tmp/packfetch-bench"))
POLL = 0.05


def log(text):
    print(text, file=sys.stderr, flush=True)


def run(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


class Payload:
    """A payload of SIZE bytes of an AES-CTR keystream under KEY (the same bytes
    on every machine), its single-file torrent and a build of our program that
    carries the torrent. Made once and kept in the cache folder."""

    def __init__(self, name, size, key_hex, piece_log2, trackers, build_name, web_seeds=()):
        self.name = name
        self.size = size
        self.key_hex = key_hex
        self.piece_log2 = piece_log2
        self.trackers = trackers
        self.web_seeds = web_seeds
        self.path = CACHE / name / "seed" / name
        # Web seeds are outside the torrent's info: the same payload, another torrent file.
        self.torrent = CACHE / name / (name + (".web-seeded" if web_seeds else "") + ".torrent")
        self.build = REPO / build_name
        self.program = self.build / "qt/packfetch"

    def prepare(self):
        self.path.parent.mkdir(parents=True, exist_ok=True)
        if keystream_file(self.path, self.size, self.key_hex):
            self.torrent.unlink(missing_ok=True)
        if not self.torrent.exists():
            # No creation date: the same payload always gives the same torrent bytes.
            announce = [argument for tracker in self.trackers for argument in ("-a", tracker)]
            seeds = [argument for url in self.web_seeds for argument in ("-w", url)]
            run("mktorrent", "-d", "-l", str(self.piece_log2), *announce, *seeds, "-o", str(self.torrent),
                str(self.path), stdout=subprocess.DEVNULL)
        self.build_program()  # the project's defaults
        # Servers that drop root (the tracker) read their files under the cache folder.
        for folder in (CACHE, self.path.parent.parent):
            os.chmod(folder, 0o755)

    def build_program(self, *cmake_args):
        env = dict(os.environ, PACKFETCH_BUILD_DIR=str(self.build), PACKFETCH_BUILD_TARGET="packfetch")
        run(str(REPO / "scripts/build.sh"), f"-DPACKFETCH_TORRENT={self.torrent}", *cmake_args, env=env,
            stdout=subprocess.DEVNULL)

    def build_variant(self, program, option, value):
        """A copy of our program built with the CMake OPTION at VALUE, kept at PROGRAM; the
        one build folder is reconfigured (so each variant rebuilds little) and built back with the
        defaults (scripts/build.sh forgets the variant's choice)."""
        self.build_program(f"-D{option}={value}")
        program.write_bytes(self.program.read_bytes())
        program.chmod(0o755)
        self.build_program()
        return program

    def variant_program(self, disk_io):
        return CACHE / f"packfetch-{self.name}-{disk_io}"

    def build_variants(self, disk_io_choices):
        """Copies of our program built with each PACKFETCH_DISK_IO choice."""
        for choice in disk_io_choices:
            self.build_variant(self.variant_program(choice), "PACKFETCH_DISK_IO", choice)

    def build_trial(self, settings):
        """A copy of our program that tries libtorrent SETTINGS ("name=value,...") on top of its own."""
        return self.build_variant(CACHE / f"packfetch-{self.torrent.stem}-trial", "PACKFETCH_TRIAL_SETTINGS", settings)

    def sha1(self):
        digest_file = self.path.parent.parent / (self.name + ".sha1")
        if not digest_file.exists():
            digest_file.write_text(file_sha1(self.path))
        return digest_file.read_text().strip()


def keystream_file(path, size, key_hex):
    """Writes SIZE bytes of the AES-CTR keystream under KEY_HEX to PATH, unless it
    holds them already (the same bytes on every machine); True when it wrote."""
    if path.exists() and path.stat().st_size == size:
        return False
    log(f"writing {path} ({size / (1 << 30):.2f} GiB)")
    partial = path.with_suffix(".partial")
    with open(partial, "wb") as out:
        zeros = subprocess.Popen(["head", "-c", str(size), "/dev/zero"], stdout=subprocess.PIPE)
        run("openssl", "enc", "-aes-128-ctr", "-K", key_hex, "-iv", "0" * 32, "-nosalt", stdin=zeros.stdout,
            stdout=out)
        zeros.wait()
    partial.rename(path)
    return True


def file_sha1(path):
    digest = hashlib.sha1()
    with open(path, "rb") as f:
        while chunk := f.read(8 * 1024 * 1024):
            digest.update(chunk)
    return digest.hexdigest()


def wait_until(condition, what, timeout=600):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(POLL)


def wait_or_kill(process, timeout=60):
    """Waits for PROCESS to end, killing it after TIMEOUT seconds."""
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime and stime


def rss_anon_kib(pid):
    found = re.search(r"^RssAnon:\s+(\d+) kB", Path(f"/proc/{pid}/status").read_text(), re.M)
    return int(found.group(1)) if found else 0


def machine():
    cpu = re.search(r"^model name\s*:\s*(.+)$", Path("/proc/cpuinfo").read_text(), re.M)
    memory = re.search(r"^MemTotal:\s+(\d+)", Path("/proc/meminfo").read_text(), re.M)
    return (f"{os.cpu_count()} × {cpu.group(1) if cpu else 'unknown CPU'}, "
            f"{int(memory.group(1)) // (1024 * 1024)} GiB, Linux {platform.release()}")


def mib(rate):
    return rate / (1024 * 1024)


def reexec_isolated(script, arguments):
    """Runs the script again inside a private network namespace (loopback only)."""
    wrapper = str(REPO / "scripts/in-private-network.sh")
    os.execv(wrapper, [wrapper, "env", "PACKFETCH_ISOLATED=1", "/usr/bin/python3", str(script), *arguments])
