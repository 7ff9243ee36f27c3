#!/bin/sh
# The Windows program under Wine, as its users get and run it, against the
# local swarm, after the platform layer's unit tests (UNIT_TESTS,
# windows_unit_tests.exe) and a silent install and uninstall with the installer:
#  1. https (HTTPS_PROGRAM: the console program with the demo torrent's web
#     seed and its one tracker on https), the web seed alone: a certificate the
#     system's roots do not vouch for is refused, the test authority's is taken;
#  2. the console program downloads, stops on Ctrl-C (SIGINT, which Wine turns
#     into the console's Ctrl-C) with its resume and state files, and a restart
#     goes on without a full check to the demo payload's SHA-1;
#  3. the window on a real X server (Xvfb), driven with xdotool: the title, a
#     click on "開始", the question answered "否" with N, the seeding title, a
#     second start that leaves one window, the close box;
#  4. the window's menu, from a right click and from the system menu (Alt+Space):
#     a download limit chosen before the start and another mid-download hold
#     in the measured rate and after a restart; the computer is kept awake
#     while the download runs and let go at the pause (as Wine's trace of
#     the thread's execution state records it);
#  5. the console program's window, closed by Ctrl-C mid-download;
#  6. the user's session ended mid-download, for the window and for the
#     console program: the progress is saved and a restart goes on from it;
#  7. a disk too small for the download, which does not begin; a disk that
#     fills up under a Chinese and a German Windows: the reason in the
#     system's words, readable; a failed save leaves no temporary file;
#  8. the window at 144 and 192 dots per inch: the picture scales with it.
# Run it inside a private network namespace (scripts/test-windows.sh does):
# wineserver, which opens the program's sockets, starts in here too.
# DIST is what scripts/build-windows.sh wrote: windows/packfetch.exe and .com,
# and the installer. With SCREENSHOTS=DIR set, the window's screenshots are kept there.
set -eu
[ $# -eq 3 ] || { echo "usage: $0 DIST UNIT_TESTS HTTPS_PROGRAM" >&2; exit 2; }
# The test's own certificate authority among the system's trusted roots (part
# 1) and a small disk (part 6), in a mount namespace of this test's own.
if [ -z "${PACKFETCH_OWN_MOUNTS:-}" ]; then
  PACKFETCH_OWN_MOUNTS=1 exec unshare -m --propagation private sh "$0" "$@"
fi
dist=$(realpath "$1")
unit_tests=$(realpath "$2")
https_program=$(realpath "$3")
repo=$(cd "$(dirname "$0")/../.." && pwd)
program=$dist/windows/packfetch.exe
# Slow enough to stop halfway, fast enough for a whole download in seconds.
SEEDER_OPTIONS=--max-overall-upload-limit=24M
export SEEDER_OPTIONS
. "$repo/scripts/demo-swarm.sh"
cp "$dist/windows/packfetch.exe" "$dist/windows/packfetch.com" "$work/"
rm -f "$work/packfetch"

# A certificate authority of the test's own, which the system trusts in here:
# Wine takes its trusted roots from the host's bundle when the prefix is made.
# The web seed's certificate names 127.0.0.1; a stranger's names it too, but
# no root vouches for it.
(
  cd "$work"
  new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2> /dev/null; }
  new_key ca.key && new_key webseed.key && new_key stranger.key
  openssl req -x509 -key ca.key -subj "/CN=PackFetch test authority" -days 2 -out ca.crt
  openssl req -new -key webseed.key -subj "/CN=127.0.0.1" -out webseed.csr
  printf 'subjectAltName=IP:127.0.0.1\n' > webseed.ext
  openssl x509 -req -in webseed.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
    -extfile webseed.ext -out webseed.crt 2> /dev/null
  openssl req -x509 -key stranger.key -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -days 2 -out stranger.crt
  cat /etc/ssl/certs/ca-certificates.crt ca.crt > trusted-roots.crt
)
mount --bind "$work/trusted-roots.crt" /etc/ssl/certs/ca-certificates.crt

export WINEPREFIX="$work/wine" WINEDEBUG=-all
# Wine reads the names of Linux files and the arguments in the locale's encoding.
export LC_ALL=C.UTF-8
# No Mono or Gecko installers (there is no network to fetch them) and no menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  umount -l "$work/small" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  "$repo/scripts/swarm.sh" stop "$work/swarm"
  rm -rf "$work"
}
trap cleanup EXIT

# True once COMMAND succeeds, false when it has not within SECONDS.
within() { # SECONDS COMMAND...
  limit=$(($1 * 5))
  shift
  tries=0
  until "$@" > /dev/null; do
    tries=$((tries + 1))
    [ $tries -le $limit ] || return 1
    sleep 0.2
  done
}

wait_for() { # SECONDS DESCRIPTION COMMAND...
  seconds=$1 what=$2
  shift 2
  within "$seconds" "$@" || fail "timed out waiting for $what" "$work/out" "$work/err"
}

# Waits for PID, a child of this shell, and keeps its exit status in $status.
wait_for_exit() { # PID
  status=0
  wait "$1" || status=$?
}

# The X server comes first: Wine's desktop process, started with the prefix,
# serves every later window on the display it was given.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for 30 "the X server" test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY

echo "preparing a Wine prefix"
wineboot -i > /dev/null 2>&1
# Wine's own dialog fonts have no Chinese glyphs: a CJK font stands in for them.
for face in "MS Shell Dlg" "MS Shell Dlg 2" Tahoma; do
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "$face" /t REG_SZ /d "Noto Sans CJK TC" /f > /dev/null 2>&1
done
# Without a window manager, Wine draws the title bar and its close box itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f > /dev/null 2>&1
wineserver -w

wine "$unit_tests" > "$work/unit.log" 2>&1 || fail "the unit tests failed" "$work/unit.log"
echo "unit tests: $(grep -c '^\[       OK \]' "$work/unit.log") passed"
# A Chinese and a German Windows: Wine switches the ANSI code page (950, 1252)
# and speaks the system's messages in the locale's language.
for locale in zh_TW.UTF-8 de_DE.UTF-8; do
  LC_ALL=$locale wine "$unit_tests" --gtest_filter='SystemMessages.*' > "$work/unit.$locale.log" 2>&1 \
    || fail "the system's messages under $locale" "$work/unit.$locale.log"
done
echo "system messages: UTF-8 under zh_TW and de_DE"

# The installer, silently, into the user's own programs folder with a Start
# menu entry; the uninstaller removes it all again (it runs from a copy of
# itself, so the test waits for it).
installer=$(ls "$dist"/packfetch-*-win64-setup.exe)
version=$(basename "$installer" | sed 's/^packfetch-\(.*\)-win64-setup\.exe$/\1/')
wine "$installer" /S
installed=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local/Programs/PackFetch)
menu_entry=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/Lumo_遊戲下載器.lnk)
for file in packfetch.exe packfetch.com uninstall.exe; do
  [ -f "$installed/$file" ] || fail "installer: no $file in $installed"
done
wine "$installed/packfetch.com" --version | grep -q "^packfetch $version" || fail "installer: the installed program does not run"
wine "$installed/uninstall.exe" /S
wait_for 60 "the uninstaller" sh -c '! test -e "$0" && ! test -e "$1"' "$installed" "$menu_entry"
echo "installer: installed, ran and uninstalled $version"

resume="Lumo_Demo_Installer.zip.resume"
state="download.ses_state"

payload_is_complete_in() { [ "$(sha1sum "$1/$payload" 2> /dev/null | cut -d' ' -f1)" = "$expected_sha1" ]; }

# --- 1. https ----------------------------------------------------------------
# The web seed alone, over https: the swarm's seeder is gone, and its tracker
# is reached over https too (nginx passes the announces on). Each program runs
# until it has the payload, or until the web seed's log shows the handshake it
# refused.
"$repo/scripts/swarm.sh" stop "$work/swarm"
cp "$https_program" "$work/packfetch-https.com"
https_download() { # CERTIFICATE FOLDER
  "$repo/scripts/swarm.sh" tracker "$work/swarm" "$torrent"
  "$repo/scripts/swarm.sh" webseed "$work/swarm" "$work/payload" "$work/$1.crt" "$work/$1.key"
  mkdir "$2"
  wine "$work/packfetch-https.com" --headless --verbose --quit-when-done --save-path "$(winepath -w "$2")" \
    > "$work/out" 2> "$work/err" < /dev/null &
  pid=$!
}
https_download stranger "$work/download1a"
wait_for 60 "the stranger's certificate to be refused" grep -q "SSL_do_handshake() failed" "$work/swarm/webseed/error.log"
kill -INT $pid
wait_for_exit $pid
! grep -q . "$work/swarm/webseed/access.log" || fail "https: the stranger was asked for data" "$work/swarm/webseed/access.log"
"$repo/scripts/swarm.sh" stop "$work/swarm"

https_download webseed "$work/download1b"
within 300 sh -c '! kill -0 "$0" 2> /dev/null' $pid \
  || fail "https: timed out waiting for the download" "$work/err" "$work/swarm/webseed/error.log"
wait_for_exit $pid
[ $status = 0 ] || fail "https: the program exited with $status" "$work/out" "$work/err"
payload_is_complete_in "$work/download1b" || fail "https: the payload's SHA-1 is not $expected_sha1" "$work/err"
grep -q '"GET /announce?[^"]*" 200 ' "$work/swarm/webseed/access.log" \
  || fail "https: the tracker was not reached over https" "$work/swarm/webseed/access.log" "$work/swarm/webseed/error.log"
echo "https: a stranger's certificate refused; with the test authority's, the tracker reached and the payload downloaded from the web seed to the right SHA-1"
# The demo swarm again, for the parts that follow.
"$repo/scripts/swarm.sh" stop "$work/swarm"
"$repo/scripts/swarm.sh" start "$work/swarm" "$torrent" "$work/payload"

# --- 2. The console program, into a folder named as a player may name it -----
# Starts the console program downloading into FOLDER ($pid) and returns once
# the download has begun. The folder's Windows name comes first: a background
# command expands its words (and truncates "out") only once it runs, and until
# then "out" holds the last run's progress.
start_console_download() { # FOLDER
  console_download=$(winepath -w "$1")
  wine "$work/packfetch.com" --headless --verbose --save-path "$console_download" \
    > "$work/out" 2> "$work/err" < /dev/null &
  pid=$!
  wait_for 120 "the download to begin" grep -q "進度:[1-9][0-9]*%" "$work/out"
}
console_folder="$work/遊戲 下載"
mkdir "$console_folder"
start_console_download "$console_folder"
kill -INT $pid
wait_for_exit $pid
[ $status = 0 ] || fail "Ctrl-C: the program exited with $status" "$work/out" "$work/err"
for file in "$resume" "$state"; do
  [ -s "$console_folder/$file" ] || fail "Ctrl-C: $file was not saved" "$work/err"
done
! payload_is_complete_in "$console_folder" || fail "the download was complete before the Ctrl-C: the seeder is too fast"
echo "console: stopped by Ctrl-C with the resume and state files"

# The console program downloads into FOLDER to the end: it must go on from
# the saved pieces without a full check, to the right SHA-1.
restart_goes_on() { # WHAT FOLDER
  wine "$work/packfetch.com" --headless --verbose --quit-when-done --save-path "$(winepath -w "$2")" \
    > "$work/out" 2> "$work/err" < /dev/null &
  pid=$!
  wait_for_exit $pid
  [ $status = 0 ] || fail "$1: the program exited with $status" "$work/out" "$work/err"
  ! grep -q "now state:checking_files" "$work/err" || fail "$1: the payload was checked in full" "$work/err"
  grep -m 1 "^進度:" "$work/out" | grep -q "^進度:[1-9]" || fail "$1: it did not go on where it stopped" "$work/out"
  payload_is_complete_in "$2" || fail "$1: the payload's SHA-1 is not $expected_sha1"
  [ ! -e "$work/download_save.ini" ] || fail "$1: the settings file must be gone after completion"
}
restart_goes_on restart "$console_folder"
echo "console: the restart went on without a full check to the right SHA-1"

# --- 3. The window ------------------------------------------------------------
window_named() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1 | grep .; }
title_of() { xdotool getwindowname "$1" 2> /dev/null; }
shot() { [ -z "${SCREENSHOTS:-}" ] || import -window root "$SCREENSHOTS/$1.png"; }
folder_browser_opened() { ps -eo args | grep -i "explorer" | grep -q "download2"; }

# Opens the window of PROGRAM saving into FOLDER; sets $pid, $window and the
# window's size.
open_window() { # PROGRAM FOLDER
  wine "$1" --save-path "$(winepath -w "$2")" > "$work/out" 2> "$work/err" < /dev/null &
  pid=$!
  wait_for 60 "the window" window_named "^Lumo_Downloader$"
  window=$(window_named "^Lumo_Downloader$")
  shot windows-start
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# Where things are: the window's size without its frame gives the scale of
# the dialog's units (343 x 162), so a control is found as a person finds it,
# whatever the font makes of the units.
click_at_units() { # BUTTON X Y (dialog units)
  xdotool mousemove --window "$window" $((WIDTH * $2 / 343)) $((caption + (HEIGHT - caption) * $3 / 162)) click "$1"
}

# Clicks "開始" (280, 148, 63 x 14) and waits until the download shows its progress.
click_start() {
  # A click that comes while the window is still settling is lost, as it would
  # be for a person, who then clicks again.
  for attempt in 1 2 3; do
    click_at_units 1 $((280 + 63 / 2)) $((148 + 7))
    ! within 5 title_changed || break
  done
  wait_for 60 "the progress in the title" sh -c 'xdotool getwindowname "$0" | grep -q "^進度:[1-9]"' "$window"
}

start_in_window() { # PROGRAM FOLDER
  open_window "$@"
  click_start
}
caption=22
title_changed() { [ "$(title_of "$window")" != "Lumo_Downloader" ]; }

mkdir "$work/download2"
start_in_window "$work/packfetch.exe" "$work/download2"
shot windows-downloading

wait_for 120 "the completion's question" window_named "^下載完成$"
question=$(window_named "^下載完成$")
shot windows-question
# "否(&N)": N answers, as on a Chinese Windows.
xdotool key --window "$question" n 2> /dev/null
wait_for 60 "the seeding title" sh -c 'xdotool getwindowname "$0" | grep -q "上傳:"' "$window"
! folder_browser_opened || fail "answered no, yet the folder was opened"
payload_is_complete_in "$work/download2" || fail "window: the payload's SHA-1 is not $expected_sha1"
shot windows-seeding

# A second start brings the open window to the front and ends.
status=0
timeout 60 wine "$work/packfetch.exe" > "$work/second.out" 2>&1 < /dev/null || status=$?
[ $status = 0 ] || fail "second start: it exited with $status" "$work/second.out"
windows=$(xdotool search --onlyvisible --name "上傳:|^Lumo_Downloader$" 2> /dev/null | wc -l)
[ "$windows" = 1 ] || fail "second start: $windows windows are open"

# Waits for the program ($pid) to end, then checks that it ended well and
# left its resume and state files in FOLDER.
ends_with_state_saved() { # WHAT FOLDER
  wait_for 60 "the program to end" sh -c '! kill -0 "$0" 2> /dev/null' $pid
  wait_for_exit $pid
  [ $status = 0 ] || fail "$1: the program exited with $status" "$work/err"
  for file in "$resume" "$state"; do
    [ -s "$2/$file" ] || fail "$1: $file was not saved on the way out"
  done
}

# The close box, at the right end of the title bar.
xdotool mousemove --window "$window" $((WIDTH - 15)) $((caption / 2)) click 1
ends_with_state_saved window "$work/download2"
echo "window: started, answered no with N, seeded, a second start left one window, closed with the close box; state saved"

# --- 4. The window's menu, and the computer kept awake ------------------------
# The bytes the title shows as downloaded ("大小:17.0MB / 335.MB").
bytes_in_title() {
  title_of "$window" | sed -n 's/.*大小:\([0-9.]*\)\([kMG]\)B \/.*/\1 \2/p' |
    awk '{ print int($1 * ($2 == "k" ? 1e3 : $2 == "M" ? 1e6 : 1e9)) }'
}
# Once the title's count of bytes is no longer BYTES: the new count and the time.
next_count() { # BYTES
  tries=0
  while [ "$(bytes_in_title)" = "$1" ] && [ $tries -le 600 ]; do
    tries=$((tries + 1))
    sleep 0.05
  done
  echo "$(bytes_in_title) $(date +%s%N)"
}
# The download's rate in bytes a second, from the title, over at least
# SECONDS. The title counts the bytes of whole pieces, so the rate is taken
# between two moments the count went up.
measured_rate() { # SECONDS
  seconds=$1
  set -- $(next_count "$(bytes_in_title)")
  from_bytes=$1 from_time=$2
  until [ $(($(date +%s%N) - from_time)) -ge $((seconds * 1000000000)) ]; do sleep 0.2; done
  set -- $(next_count "$(bytes_in_title)")
  echo $((($1 - from_bytes) * 1000000000 / ($2 - from_time)))
}
# Fails unless the download runs within a fifth of LIMIT bytes a second.
holds_limit() { # WHAT LIMIT
  sleep 2 # a limit settles within a second or two of being chosen
  rate=$(measured_rate 8)
  [ "$rate" -ge $(($2 * 8 / 10)) ] && [ "$rate" -le $(($2 * 12 / 10)) ] \
    || fail "menu: $1: $rate bytes a second where the limit is $2" "$work/err"
  echo "menu: $1: $rate bytes a second"
}
download_limit_stored() { # KILOBYTES
  iconv -f UTF-16LE -t UTF-8 "$work/download_save.ini" | sed '1s/^\xEF\xBB\xBF//' | tr -d '\r' |
    grep -A2 '^\[SpeedLimits\]' | grep -q "^Download=$1$"
}
# A menu is a window of the program's without a name; COUNT of them are open.
menus_open() { # COUNT
  open=0
  for id in $(xdotool search --onlyvisible --class '^packfetch\.exe$' 2> /dev/null); do
    [ -n "$(title_of "$id")" ] || open=$((open + 1))
  done
  [ $open -ge "$1" ]
}
# The items keep their order: 上傳速度限制, 下載速度限制, 檢查檔案; each limit's
# choices 不限制, 50 kB/s, 100, 200, 500 kB/s, 1, 2, 5, 10 MB/s. With 下載速度限制
# picked out in the open menu, opens its choices and picks the DOWNS-th below 不限制.
choose_download_limit() { # DOWNS
  xdotool key Right
  wait_for 20 "the download limit's choices" menus_open 2
  for step in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}

mkdir "$work/download7"
# Wine traces each change of a thread's execution state among its warnings.
export WINEDEBUG=-all,warn+ntdll
open_window "$work/packfetch.exe" "$work/download7"
export WINEDEBUG=-all
# A right click on the picture, then the keyboard: 下載速度限制, 2 MB/s.
click_at_units 3 170 60
wait_for 20 "the menu at a right click" menus_open 1
xdotool key Down Down
choose_download_limit 6
wait_for 20 "the limit in the settings file" download_limit_stored 2000
click_start
holds_limit "2 MB/s chosen before the start" 2000000
grep -q "NtSetThreadExecutionState (0x80000001" "$work/err" || fail "awake: not asked while downloading" "$work/err"
# The system menu from the keyboard: its last items are the menu's, 1 MB/s.
xdotool key alt+space
wait_for 20 "the system menu" menus_open 1
xdotool key Up Up
choose_download_limit 5
holds_limit "1 MB/s chosen mid-download from the system menu" 1000000
download_limit_stored 1000 || fail "menu: 1 MB/s is not in the settings file"
click_at_units 1 $((280 + 63 / 2)) $((148 + 7)) # 暫停
wait_for 20 "the pause to let the computer sleep" sh -c \
  'grep "NtSetThreadExecutionState" "$0" | tail -n 1 | grep -q "(0x80000000"' "$work/err"
echo "awake: asked while downloading (ES_CONTINUOUS | ES_SYSTEM_REQUIRED), let go at the pause"
xdotool mousemove --window "$window" $((WIDTH - 15)) $((caption / 2)) click 1
ends_with_state_saved menu "$work/download7"
start_in_window "$work/packfetch.exe" "$work/download7"
holds_limit "1 MB/s after a restart" 1000000
xdotool mousemove --window "$window" $((WIDTH - 15)) $((caption / 2)) click 1
ends_with_state_saved "menu after the restart" "$work/download7"
rm "$work/download_save.ini"

# --- 5. The console program's window ------------------------------------------
# Ctrl-C in its console (SIGINT, which Wine turns into it) closes the window as
# the close box does, mid-download: the progress is saved.
mkdir "$work/download3"
start_in_window "$work/packfetch.com" "$work/download3"
kill -INT $pid
ends_with_state_saved "console window" "$work/download3"
echo "console window: Ctrl-C mid-download closed the window; state saved"

# --- 6. The end of the user's session -----------------------------------------
# Logging off mid-download: Wine's `wineboot -e` sends WM_QUERYENDSESSION and
# WM_ENDSESSION as Windows does, waits for the handlers, then ends the
# programs. The progress is saved inside the handler.
mkdir "$work/download4"
start_in_window "$work/packfetch.exe" "$work/download4"
session_end_started=$(date +%s%N)
wine wineboot -e > /dev/null 2>&1
session_end_ms=$((($(date +%s%N) - session_end_started) / 1000000))
ends_with_state_saved "session end" "$work/download4"
! payload_is_complete_in "$work/download4" || fail "the download was complete before the session ended: the seeder is too fast"
restart_goes_on "after the session end" "$work/download4"
echo "session end: saved inside the handler (wineboot -e took $session_end_ms ms); the restart went on without a full check"

# The console program has no window of its own: a hidden one hears the end
# of the session, and holds it up until the progress is saved.
mkdir "$work/download5"
start_console_download "$work/download5"
wine wineboot -e > /dev/null 2>&1
wait_for 60 "the console program to end" sh -c '! kill -0 "$0" 2> /dev/null' $pid
wait_for_exit $pid
for file in "$resume" "$state"; do
  [ -s "$work/download5/$file" ] || fail "console session end: $file was not saved" "$work/err"
done
! payload_is_complete_in "$work/download5" || fail "the download was complete before the session ended: the seeder is too fast"
restart_goes_on "after the console's session end" "$work/download5"
echo "console session end: saved before the process ended; the restart went on without a full check"

# --- 7. A disk too small, and a full disk in the system's language ------------
# On a 24 MiB disk the download does not begin: the room it needs and the room
# there is, in the program's words. On a larger one that fills up during the
# download the console program's status line gives the reason as Wine's
# Chinese and German Windows word it (Wine switches the ANSI code page too).
mkdir "$work/small"
mount -t tmpfs -o size=24m tmpfs "$work/small"
mkdir "$work/small/download"
status=0
wine "$work/packfetch.com" --headless --save-path "$(winepath -w "$work/small/download")" \
  > "$work/out" 2> "$work/err" < /dev/null || status=$?
[ $status = 1 ] || fail "too little room: the program exited with $status" "$work/out" "$work/err"
grep -q "^packfetch: 存檔目錄的磁碟空間不足，無法開始下載：還需要 335.MB，只有 25.1MB 可用" "$work/err" \
  || fail "too little room: not said" "$work/err"
echo "too little room: $(cut -d' ' -f2- "$work/err" | head -n 1)"
mount -o remount,size=400m "$work/small"
for case in "zh_TW.UTF-8 磁碟已滿" "de_DE.UTF-8 Datenträger voll"; do
  locale=${case%% *} reason=${case#* }
  rm -rf "$work/small/download" "$work/small/filler"
  mkdir "$work/small/download"
  full_download=$(winepath -w "$work/small/download")
  LC_ALL=$locale wine "$work/packfetch.com" --headless --save-path "$full_download" \
    > "$work/out" 2> "$work/err" < /dev/null &
  pid=$!
  wait_for 120 "the download to begin under $locale" grep -q "進度:[1-9][0-9]*%" "$work/out"
  dd if=/dev/zero of="$work/small/filler" bs=1M > /dev/null 2>&1 || true
  wait_for 120 "the full disk's reason under $locale" grep -q "存檔錯誤：$reason" "$work/out"
  kill -INT $pid
  wait_for_exit $pid
  echo "full disk under $locale: $(grep -m 1 -o "存檔錯誤：[^，]*" "$work/out")"
done
# A state file that does not fit leaves no temporary file behind.
PACKFETCH_FULL_DISK=$(winepath -w "$work/small/download") wine "$unit_tests" --gtest_filter='FullDisk.*' \
  > "$work/unit.full.log" 2>&1 || fail "a failed save on a full disk" "$work/unit.full.log"
grep -q '^\[       OK \] FullDisk' "$work/unit.full.log" || fail "the full-disk test did not run" "$work/unit.full.log"
echo "full disk: a failed save left no temporary file"

# --- 8. The window at 144 and 192 dots per inch ------------------------------
# Wine reads the dots per inch when its server starts. The picture must fill
# the dialog's width as at 96: a point near the right edge of its sky is dark,
# where an unscaled picture would leave bare light background.
sky_is_dark_at() { # X Y
  import -window "$window" "$work/dpi.png" 2> /dev/null &&
    [ "$(convert "$work/dpi.png" -crop "1x1+$1+$2" -format '%[fx:int(100 * luma)]' info:)" -lt 50 ]
}
for dpi in 144 192; do
  wineserver -k 2> /dev/null || true
  wineserver -w
  for key in 'HKCU\Control Panel\Desktop' 'HKCU\Software\Wine\Fonts'; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d $dpi /f > /dev/null 2>&1
  done
  wineserver -k 2> /dev/null || true
  wineserver -w
  mkdir "$work/download6-$dpi"
  wine "$work/packfetch.exe" --save-path "$(winepath -w "$work/download6-$dpi")" > "$work/out" 2> "$work/err" < /dev/null &
  pid=$!
  wait_for 60 "the window at $dpi dots per inch" window_named "^Lumo_Downloader$"
  window=$(window_named "^Lumo_Downloader$")
  eval "$(xdotool getwindowgeometry --shell "$window")"
  caption=$((22 * dpi / 96))
  x=$((WIDTH * 95 / 100)) y=$((caption + (HEIGHT - caption) * 15 / 100))
  within 20 sky_is_dark_at $x $y || fail "$dpi dpi: no picture at ($x, $y) of the ${WIDTH}x$HEIGHT window"
  [ -z "${SCREENSHOTS:-}" ] || cp "$work/dpi.png" "$SCREENSHOTS/windows-$dpi-dpi.png"
  # Esc closes the window as its close box does.
  xdotool key --window "$window" Escape 2> /dev/null
  wait_for 60 "the program to end" sh -c '! kill -0 "$0" 2> /dev/null' $pid
  wait_for_exit $pid
  [ $status = 0 ] || fail "$dpi dpi: the program exited with $status" "$work/err"
  echo "window at $dpi dpi: ${WIDTH}x$HEIGHT, the picture fills its width"
done
