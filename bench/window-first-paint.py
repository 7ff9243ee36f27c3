#!/usr/bin/python3
"""How soon the window shows: from launching the program to its window on
screen with the picture drawn, on a fresh Xvfb.

    bench/window-first-paint.py [--runs N]   (default 10; builds first)

Each run starts the program (no options, a fresh home and runtime folder),
watches the X server for a top-level window named "Lumo_Downloader" that is
viewable and whose picture area holds more than a few colours, then closes
it. The first run also pays for reading Qt's libraries from disk; the report
gives it apart, and the median and range of the others.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay

from benchlib import REPO, reexec_isolated, run

PROGRAM = REPO / "build/qt/packfetch"
TITLE = "Lumo_Downloader"


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        return server, ":" + numbers.readline().strip()


def painted_window(connection):
    """The program's window once it is viewable and drawn, else None."""
    for window in connection.screen().root.query_tree().children:
        try:
            if window.get_wm_name() != TITLE or window.get_attributes().map_state != X.IsViewable:
                continue
            geometry = window.get_geometry()
            # The picture fills the top of the window: a drawn one has many colours.
            image = window.get_image(0, 0, geometry.width, min(geometry.height, 120), X.ZPixmap, 0xFFFFFFFF)
            pixels = image.data
            colours = {pixels[i:i + 4] for i in range(0, len(pixels), 4 * 97)}
            if len(colours) > 8:
                return window
        except Exception:  # the window went away or changed while looked at
            continue
    return None


def one_run(display_name):
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display_name, HOME=home, XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb",
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + home + "/no-bus")
    os.chmod(home, 0o700)
    connection = xdisplay.Display(display_name)
    started = time.monotonic()
    program = subprocess.Popen([str(PROGRAM), "--save-path", home + "/download"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while painted_window(connection) is None:
            if program.poll() is not None or time.monotonic() - started > 60:
                raise RuntimeError("the window did not show")
            time.sleep(0.002)
        return time.monotonic() - started
    finally:
        program.send_signal(signal.SIGTERM)
        program.wait(30)
        connection.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10)
    arguments = parser.parse_args()
    if not os.environ.get("PACKFETCH_ISOLATED"):
        run(str(REPO / "scripts/build.sh"), stdout=subprocess.DEVNULL)
        reexec_isolated(__file__, sys.argv[1:])
    server, display_name = start_xvfb()
    try:
        times = [one_run(display_name) for _ in range(arguments.runs + 1)]
    finally:
        server.terminate()
        server.wait(30)
    rest = times[1:]
    print(f"Launch to the window drawn: first run {times[0]:.3f} s; then median {statistics.median(rest):.3f} s "
          f"(min {min(rest):.3f}, max {max(rest):.3f}) over {len(rest)} runs")


if __name__ == "__main__":
    main()
