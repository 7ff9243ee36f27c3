#!/bin/sh
# The program as a user of a desktop gets it: the Debian package installed
# with apt, an ordinary user with a home of their own (a zh_TW download folder),
# the window on a real X server used through the accessibility tree, the demo
# torrent from the local swarm. Then checks where the files went and what the
# dock was told. Removes the package and the user at the end. Run as root in a
# private network namespace; the package's dependencies must be installed.
#
#   installed_program_test.sh PACKAGE.deb
set -eu
# Installing needs the real root; in a user namespace of an ordinary user it cannot run.
[ -w /var/lib/dpkg/status ] || { echo "skipped: installing a package needs root"; exit 77; }
[ -f "$1" ] || { echo "skipped: no package at $1 (scripts/package.sh builds it)"; exit 77; }
package=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
program=/dev/null
. "$repo/scripts/demo-files.sh"
user=pftest$$
home=/home/$user
out="$work/out"

cleanup() {
  pkill -KILL -u "$user" 2>/dev/null || true
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  userdel -r "$user" 2>/dev/null || true
  apt-get remove -y -qq packfetch > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Offline: every dependency is on the machine already, so apt only unpacks.
dpkg -r packfetch > /dev/null 2>&1 || true
apt-get install -y -qq --no-install-recommends "$package" > "$work/apt.log" 2>&1 || fail "apt-get install failed" "$work/apt.log"
[ -x /usr/bin/packfetch ] || fail "the package did not install /usr/bin/packfetch"

useradd --create-home --shell /bin/sh "$user"
mkdir -p "$home/.config" "$home/下載"
echo 'XDG_DOWNLOAD_DIR="$HOME/下載"' > "$home/.config/user-dirs.dirs"
mkdir -m 700 "$work/runtime"
mkdir -m 777 "$out"
chown -R "$user:" "$home" "$work/runtime"
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix

SEEDER_OPTIONS=--max-overall-upload-limit=24M "$repo/scripts/swarm.sh" start "$work/swarm" "$torrent" "$work/payload"

# The user may not reach into the checkout (under /root, or a 0700 folder):
# the session's scripts go where the user can read them.
session=$work/session
mkdir -m 755 "$session"
cp "$here/user_session.sh" "$here/drive_window.py" "$session/"
chmod 755 "$session/user_session.sh"
chmod 644 "$session/drive_window.py"

status=0
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
  LANG=zh_TW.UTF-8 XDG_RUNTIME_DIR="$work/runtime" "$session/user_session.sh" "$out" || status=$?
cat "$out/driver.log" >&2 || true
[ $status -eq 0 ] || fail "the session as $user failed ($status)" "$out/program.log" "$out/at-spi.log" "$out/xvfb.log"

check_payload "the download into the user's download folder" "$home/下載/$payload"
[ ! -e /usr/bin/download_save.ini ] || fail "a settings file beside the installed program"
settings="$home/.config/VellmarkTechDownloader/Lumo_Downloader/download_save.ini"
grep -q "遊戲 下載" "$settings" || fail "the remembered folder is not in $settings" "$settings"
[ "$(stat -c %U "$settings")" = "$user" ] || fail "the settings file is not the user's"
for file in "$payload.resume" download.ses_state; do
  [ -f "$home/遊戲 下載/$file" ] || fail "no $file in the save folder after the close"
done

# The dock heard the progress, and was told to hide it again.
entry='string "application://com.vellmarktech.PackFetch.desktop"'
grep -q "$entry" "$out/dock.log" || fail "no dock progress signal for the desktop entry" "$out/dock.log"
grep -A4 '"progress"' "$out/dock.log" | grep -Eq 'double 0\.[0-9]*[1-9]' || fail "no progress between 0 and 1 on the dock" "$out/dock.log"
tail -n 12 "$out/dock.log" | grep -A1 '"progress-visible"' | grep -q 'boolean false' \
  || fail "the dock's progress was not cleared at the end" "$out/dock.log"
# While it downloaded it asked the desktop to keep the computer awake, with the
# reason the desktop shows: the portal first, then the session manager.
grep -A3 "member=Inhibit" "$out/awake.log" | grep -q 'string "正在下載遊戲安裝檔"' \
  || fail "no ask to keep the computer awake" "$out/awake.log"
grep -q "interface=org.freedesktop.portal.Inhibit; member=Inhibit" "$out/awake.log" \
  && grep -q "interface=org.gnome.SessionManager; member=Inhibit" "$out/awake.log" \
  || fail "the portal and then the session manager were not asked" "$out/awake.log"
echo "the installed program works for $user"
