#!/usr/bin/python3
"""Where the time of a restart goes: from launching the program (headless,
with resume data of a half-done download) to the torrent downloading again,
split at the lines the program writes on the way.

    bench/start-timeline.py [--runs N]   (default 10; builds first)
    PACKFETCH_PROGRAM=FILE bench/start-timeline.py ...   (that build instead, the demo torrent in it)

The demo download runs against the local swarm (seeder slowed to 3 MB/s) to
about a third and is stopped with SIGINT, which saves resume data; then the
program is started N times with no peer at all, each time stopped once it
downloads. Reports per milestone the median time since launch, in a private
network namespace. The milestones:
  status shown      the first status line: the process is up, options and settings read
  session built     the engine's first log line, written right after the session is constructed
  resume read       the resume file is found and read
  downloading       the alert that the torrent left checking_resume_data, as the poll loop logs it
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from benchlib import REPO, reexec_isolated, run, wait_until

PROGRAM = Path(os.environ.get("PACKFETCH_PROGRAM", REPO / "build/qt/packfetch"))
TORRENT = REPO / "resources/demo/Lumo_Demo_Installer.zip.torrent"
MILESTONES = [
    ("status shown", "啟動下載程式中"),
    ("session built", "save_path_str:"),
    ("resume read", ".resume..............(394)"),
    ("downloading", "now state:downloading"),
]


def timeline(save_path):
    """One start: the seconds from launch to each milestone."""
    started = time.monotonic()
    process = subprocess.Popen([str(PROGRAM), "--headless", "--verbose", "--save-path", str(save_path)],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = {}
    for raw in process.stdout:
        now = time.monotonic() - started
        line = raw.decode(errors="replace")
        for name, marker in MILESTONES:
            if name not in seen and marker in line:
                seen[name] = now
        if "downloading" in seen:
            break
    process.send_signal(signal.SIGINT)
    process.communicate(timeout=60)
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    arguments = parser.parse_args()
    if not os.environ.get("PACKFETCH_ISOLATED"):
        if "PACKFETCH_PROGRAM" not in os.environ:
            run(str(REPO / "scripts/build.sh"), stdout=subprocess.DEVNULL)
        reexec_isolated(__file__, sys.argv[1:])

    work = Path(tempfile.mkdtemp())
    os.chmod(work, 0o755)
    swarm = work / "swarm"
    try:
        (work / "payload").mkdir()
        run(str(REPO / "tools/make-demo-payload.sh"), str(work / "payload/Lumo_Demo_Installer.zip"),
            stdout=subprocess.DEVNULL)
        env = dict(os.environ, SEEDER_OPTIONS="--max-overall-upload-limit=3M")
        run(str(REPO / "scripts/swarm.sh"), "start", str(swarm), str(TORRENT), str(work / "payload"), env=env)
        save_path = work / "download"
        output = work / "first-run.log"
        with open(output, "wb") as out:
            first = subprocess.Popen([str(PROGRAM), "--headless", "--save-path", str(save_path)],
                                     stdout=out, stderr=subprocess.STDOUT)
        wait_until(lambda: any(int(p) >= 30 for p in re.findall(r"進度:(\d+)%", output.read_text(errors="replace"))),
                   "a third of the download", 300)
        first.send_signal(signal.SIGINT)
        first.wait(60)
        run(str(REPO / "scripts/swarm.sh"), "stop", str(swarm))

        runs = [timeline(save_path) for _ in range(arguments.runs)]
        print(f"Restart with resume data, {arguments.runs} runs, median seconds since launch:")
        print()
        print("| milestone | median | min | max |")
        print("|---|---|---|---|")
        for name, _ in MILESTONES:
            times = [r[name] for r in runs if name in r]
            print(f"| {name} | {statistics.median(times):.3f} | {min(times):.3f} | {max(times):.3f} |")
    finally:
        run(str(REPO / "scripts/swarm.sh"), "stop", str(swarm))
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
