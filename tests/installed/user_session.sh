#!/bin/sh
# The ordinary user's desktop, as far as the test needs one: a real X server,
# a session bus with the accessibility bus on it, monitors of the dock's
# progress signals and of the asks to keep the computer awake, and the driver
# that uses the program. Run as that user.
#
#   user_session.sh OUT_DIR
set -eu
out=$1
here=$(dirname "$0")

# Xvfb picks a free display and tells which on the descriptor given.
exec 3> "$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null || true' EXIT
tries=0
until [ -s "$out/display" ]; do
  tries=$((tries + 1))
  [ $tries -le 300 ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=:$(cat "$out/display")
export DISPLAY

# Qt shows its widgets to assistive technology only with this set.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately > "$1/at-spi.log" 2>&1 &
  # Programs look for the accessibility bus once, as they start: it must be up first.
  tries=0
  until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      > /dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || { echo "the accessibility bus did not come up" >&2; exit 1; }
    sleep 0.1
  done
  dbus-monitor --session "type=signal,interface=com.canonical.Unity.LauncherEntry" > "$1/dock.log" 2>&1 &
  monitor=$!
  # What the program asks of the desktop to stay awake (no desktop here answers).
  dbus-monitor --session "type=method_call,interface=org.freedesktop.portal.Inhibit" \
    "type=method_call,interface=org.gnome.SessionManager" > "$1/awake.log" 2>&1 &
  awake=$!
  /usr/bin/python3 "$2/drive_window.py" "$1"
  status=$?
  kill $monitor $awake
  exit $status
' sh "$out" "$here"
