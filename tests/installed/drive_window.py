#!/usr/bin/python3
"""Uses the installed program as a person with a screen reader would: through
the accessibility tree only. Run by user_session.sh on a real X server, with
a session bus and the accessibility bus up.

  drive_window.py OUT_DIR

Phase "download": starts the program from its desktop entry, checks the
default save folder, presses "開始", reads the progress bar rising, answers
"否" to the completion question, sees the seeding title; then spoils a piece
of the installer, asks for "檢查檔案" in the window's menu (a right click), and
answers "否" again once it is fetched and the download complete again; presses
"關閉".
Phase "limits": chooses 下載速度限制 / 1 MB/s in the menu, sees it checked,
starts, measures the rate in the title, stops, starts the program again and
finds the limit checked and holding.
Phase "remember": starts it with another folder, starts the download, starts
a second copy (which must end at once, leaving one window), stops it, and
starts it again to find that folder remembered.
Writes what it saw to OUT_DIR/driver.log; exits non-zero on the first failure.
"""
import os
import re
import shlex
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP_NAME = "Lumo_Downloader"
DESKTOP_ENTRY = "/usr/share/applications/com.vellmarktech.PackFetch.desktop"
HOME = os.environ["HOME"]
OUT = sys.argv[1]
log_file = open(os.path.join(OUT, "driver.log"), "w", encoding="utf-8")


def log(text):
    print(f"{time.monotonic():10.2f} {text}", file=log_file, flush=True)


def fail(text):
    log("FAIL: " + text)
    sys.exit(1)


def wait_for(what, condition, timeout=120, interval=0.1):
    """Polls `condition` until it gives something true; the tree changes under
    us, so a lookup that fails midway just counts as not yet."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = condition()
            if result:
                return result
        except Exception:  # a node that went away while we looked
            pass
        time.sleep(interval)
    fail(f"timed out after {timeout} s waiting for {what}")


def desktop_command():
    """The program as the desktop starts it: the entry's Exec line, field codes dropped."""
    with open(DESKTOP_ENTRY, encoding="utf-8") as entry:
        exec_line = next(line[5:].strip() for line in entry if line.startswith("Exec="))
    return [word for word in shlex.split(exec_line) if not word.startswith("%")]


def applications():
    return [app for app in pyatspi.Registry.getDesktop(0) if app is not None and app.name == APP_NAME]


def find(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda node: node.getRole() == role and (name is None or node.name == name))


def window(app):
    return find(app, pyatspi.ROLE_DIALOG) or find(app, pyatspi.ROLE_FRAME)


def press(app, caption):
    button = wait_for(f'the button "{caption}"', lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, caption))
    log(f'press "{caption}"')
    button.queryAction().doAction(0)


# The window's menu is a popup, which Qt leaves out of the tree: it is used as
# a person with a screen reader uses it, from the keyboard, hearing each item
# that takes the focus (with whether it is checked).
focus_log = []  # (name, checked) of each item that took the focus
DOWN, RIGHT, RETURN, ESCAPE = 0xff54, 0xff53, 0xff0d, 0xff1b


def on_focus(event):
    if event.detail1:
        try:
            focus_log.append((event.source.name, event.source.getState().contains(pyatspi.STATE_CHECKED)))
        except Exception:  # gone already
            pass


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")


def focus_now():
    """The item that has the focus now, as the events told it, and whether it is checked."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass
    return focus_log[-1] if focus_log else (None, False)


def step(key, name, again=False):
    """Presses KEY and waits until NAME has the focus; whether it is checked.
    With AGAIN, presses it again every second until then (a menu still opening)."""
    pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)
    deadline = time.monotonic() + 30
    pressed = time.monotonic()
    while focus_now()[0] != name:
        if time.monotonic() > deadline:
            fail(f'timed out after 30 s waiting for the focus on "{name}"; it is on "{focus_now()[0]}"')
        if again and time.monotonic() - pressed > 1:
            pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)
            pressed = time.monotonic()
        time.sleep(0.05)
    return focus_now()[1]


def open_menu(app):
    """A right click on the window's picture, as a person opens the menu; the
    first item takes the focus."""
    box = window(app).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    log("right click on the picture")
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 3, "b3c")
    step(DOWN, "上傳速度限制", again=True)


def download_limit(app, rate, choose):
    """Walks the menu to 下載速度限制 / RATE; chooses it, or leaves the menu.
    Whether it was checked when it took the focus."""
    open_menu(app)
    step(DOWN, "下載速度限制")
    choices = ["不限制", "50 kB/s", "100 kB/s", "200 kB/s", "500 kB/s", "1 MB/s", "2 MB/s", "5 MB/s", "10 MB/s"]
    checked = step(RIGHT, choices[0])
    for choice in choices[1:choices.index(rate) + 1]:
        checked = step(DOWN, choice)
    log(f'{"choose" if choose else "leave"} 下載速度限制 / {rate}, {"checked" if checked else "not checked"}')
    for key in [RETURN] if choose else [ESCAPE, ESCAPE]:
        pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)
    return checked


def check_payload(app):
    open_menu(app)
    step(DOWN, "下載速度限制")
    step(DOWN, "檢查檔案")
    log('choose "檢查檔案"')
    pyatspi.Registry.generateKeyboardEvent(RETURN, None, pyatspi.KEY_SYM)


def bytes_in_title(app):
    """What the downloading title counts as done ("大小:17.0MB / ..."), None otherwise."""
    found = re.search(r"大小:([0-9.]+)([kMG])B /", window(app).name)
    return float(found.group(1)) * {"k": 1e3, "M": 1e6, "G": 1e9}[found.group(2)] if found else None


def measured_rate(app, seconds):
    """The rate in bytes a second over at least SECONDS, between two moments the
    title's count went up, so that its steps do not count."""
    def next_count(count):
        return wait_for("the count of bytes to go up", lambda: (
            (done, time.monotonic()) if (done := bytes_in_title(app)) is not None and done != count else None), 60, 0.02)
    first, started = next_count(bytes_in_title(app))
    while time.monotonic() - started < seconds:
        time.sleep(0.2)
    last, ended = next_count(bytes_in_title(app))
    return (last - first) / (ended - started)


def path_box_text(app):
    box = find(app, pyatspi.ROLE_TEXT, "存檔目錄")
    return box.queryText().getText(0, -1)


def start_program(*arguments):
    command = desktop_command() + list(arguments)
    log("start " + " ".join(command))
    program = subprocess.Popen(command, stdout=open(os.path.join(OUT, "program.log"), "a"), stderr=subprocess.STDOUT)
    app = wait_for("the program in the accessibility tree", lambda: applications() and applications()[0], 60)
    return program, app


def wait_exit(program, what):
    try:
        return program.wait(timeout=120)
    except subprocess.TimeoutExpired:
        fail(f"{what} did not end")


def download_phase():
    program, app = start_program()
    downloads = os.path.join(HOME, "下載")
    wait_for("the user's download folder in the path box", lambda: path_box_text(app) == downloads, 30)
    bar = wait_for("the progress bar", lambda: find(app, pyatspi.ROLE_PROGRESS_BAR), 30)
    press(app, "開始")

    # The bar's value and the window's title while the download runs; every
    # change is logged with its time, for the title's rate.
    values, titles, answer_times = [], [], []
    question = None
    deadline = time.monotonic() + 300
    while question is None:
        try:
            asked = time.monotonic()
            value = bar.queryValue().currentValue
            answer_times.append(time.monotonic() - asked)
            title = window(app).name
        except Exception:
            value, title = None, None
        if value is not None and (not values or value != values[-1]):
            values.append(value)
        if title and (not titles or title != titles[-1][1]):
            titles.append((time.monotonic(), title))
        question = find(app, pyatspi.ROLE_PUSH_BUTTON, "否") if value is not None and value >= 99 else None
        if time.monotonic() > deadline:
            fail(f"no completion question after 300 s; progress values seen: {values}")
        time.sleep(0.05)
    log(f"progress values seen: {values}")
    if len(values) < 3 or values != sorted(values) or values[-1] < 99:
        fail(f"the progress bar did not rise to 100: {values}")
    # How quickly the window answers while the engine runs, and how often its
    # title was seen to change.
    answer_times.sort()
    log(f"answers to {len(answer_times)} questions of the progress bar's value: median "
        f"{answer_times[len(answer_times) // 2] * 1000:.0f} ms, longest {answer_times[-1] * 1000:.0f} ms")
    gaps = sorted(round(b[0] - a[0], 2) for a, b in zip(titles, titles[1:]) if a[1].startswith("進度:"))
    if gaps:
        log(f"title changes seen while downloading: {len(gaps) + 1}, gaps median {gaps[len(gaps) // 2]} s, "
            f"longest {gaps[-1]} s")

    wait_for("the completion question",
             lambda: find(app, pyatspi.ROLE_LABEL, "檔案已經下載完成，是否要打開下載目錄？"), 30)
    if find(app, pyatspi.ROLE_PUSH_BUTTON, "是") is None:
        fail('the question has no "是"')
    press(app, "否")
    wait_for("the seeding title", lambda: "成為種子" in window(app).name, 60)
    log("seeding: " + window(app).name)

    # Another program writes over a piece of the installer; the check finds it,
    # fetches it again and asks once more.
    payload = os.path.join(downloads, re.search(r"檔案\[ (.+) \]成為種子", window(app).name).group(1))
    with open(payload, "r+b") as installer:
        installer.seek(8 << 20)
        installer.write(bytes(1 << 20))
    check_payload(app)
    wait_for("the completion question again",
             lambda: find(app, pyatspi.ROLE_LABEL, "檔案已經下載完成，是否要打開下載目錄？"), 300)
    log("the check fetched the spoilt piece again")
    press(app, "否")
    wait_for("the seeding title", lambda: "成為種子" in window(app).name, 60)
    press(app, "關閉")
    if wait_exit(program, "the program after 關閉") != 0:
        fail("the program did not exit 0")
    wait_for("the window gone from the tree", lambda: not applications(), 30)


def limits_phase():
    folder = os.path.join(HOME, "限速下載")
    limit = 1_000_000
    program, app = start_program("--save-path", folder)
    if not download_limit(app, "不限制", False):
        fail("不限制 is not checked at first")
    download_limit(app, "1 MB/s", True)
    if not download_limit(app, "1 MB/s", False):
        fail("1 MB/s is not checked once chosen")
    for when in ("chosen before the start", "after a restart"):
        press(app, "開始")
        wait_for("the download under way", lambda: window(app).name.startswith("進度:"), 60)
        time.sleep(2)  # the rate settles on the limit
        rate = measured_rate(app, 8)
        log(f"{rate:.0f} bytes a second, the limit {when}")
        if not 0.8 * limit <= rate <= 1.2 * limit:
            fail(f"the download ran at {rate:.0f} bytes a second with the limit of {limit} {when}")
        program.send_signal(signal.SIGTERM)
        if wait_exit(program, "the program after SIGTERM") != 0:
            fail("the program did not exit 0 on SIGTERM")
        wait_for("the window gone from the tree", lambda: not applications(), 30)
        if when == "chosen before the start":
            program, app = start_program()
            if not download_limit(app, "1 MB/s", False):
                fail("1 MB/s is not checked after a restart")


def remember_phase():
    games = os.path.join(HOME, "遊戲 下載")
    program, app = start_program("--save-path", games)
    wait_for("the chosen folder in the path box", lambda: path_box_text(app) == games, 30)
    press(app, "開始")
    wait_for("the download under way", lambda: window(app).name.startswith("進度:"), 60)

    second = subprocess.Popen(desktop_command(), stdout=open(os.path.join(OUT, "second.log"), "w"),
                              stderr=subprocess.STDOUT)
    if wait_exit(second, "the second copy") != 0:
        fail("the second copy did not exit 0")
    if len(applications()) != 1 or program.poll() is not None:
        fail(f"{len(applications())} windows after a second start; the first is running: {program.poll() is None}")
    log("a second start left one window")

    program.send_signal(signal.SIGTERM)  # as the close box does
    if wait_exit(program, "the program after SIGTERM") != 0:
        fail("the program did not exit 0 on SIGTERM")
    wait_for("the window gone from the tree", lambda: not applications(), 30)

    program, app = start_program()
    wait_for("the remembered folder in the path box", lambda: path_box_text(app) == games, 30)
    log("the chosen folder was remembered")
    program.send_signal(signal.SIGTERM)
    wait_exit(program, "the program after SIGTERM")


download_phase()
limits_phase()
remember_phase()
log("done")
