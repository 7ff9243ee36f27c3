#!/bin/sh
# Brings a Debian 12 machine to a state that builds, tests and runs PackFetch.
# With --build: only what building the program and its Debian package needs
# (no test swarm, no other BitTorrent programs). With --windows: what the
# Windows build and its tests under Wine need instead. Idempotent: a second
# run installs nothing.
set -eu

windows_packages="g++-mingw-w64-x86-64-posix ccache wine wine64 fonts-wine fonts-noto-cjk dpkg-dev
  libboost-dev cmake ninja-build imagemagick zip nsis xvfb xdotool x11-utils
  libgtest-dev opentracker aria2 nginx-light curl openssl ca-certificates iproute2 util-linux procps osslsigncode
  python3 python3-libtorrent"

build_packages="build-essential ccache cmake ninja-build pkg-config
  libtorrent-rasterbar-dev libboost-dev qt6-base-dev file"

# The tests, the demo and the benchmarks: GoogleTest, the local swarm, other
# BitTorrent programs, the sanitizers' runtime, the desktop session the
# installed program is used in, Debian's checks of the package, and the home
# networks the benchmarks model (a line's delay, ping, a router's NAT).
test_packages="libgtest-dev libgmock-dev
  opentracker aria2 ctorrent mktorrent openssl curl iproute2 util-linux locales fonts-noto-cjk
  clang libclang-rt-14-dev transmission-daemon transmission-cli qbittorrent-nox
  time python3 python3-libtorrent nginx-light gnuplot-nox strace
  qt6-translations-l10n lintian desktop-file-utils appstream
  e2fsprogs xvfb dbus dbus-bin at-spi2-core python3-pyatspi python3-xlib procps passwd
  vde2 iputils-ping nftables"

case "${1:-}" in
  --windows) packages=$windows_packages ;;
  --build) packages=$build_packages ;;
  *) packages="$build_packages $test_packages" ;;
esac

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing="$missing $package"
done
if [ -n "$missing" ]; then
  as_root apt-get update
  # No package starts a service: nginx serves the tests' web seed on loopback,
  # started by them alone.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" > /dev/null
    as_root chmod 755 "$policy"
    trap 'as_root rm -f "$policy"' EXIT
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

[ -z "${1:-}" ] || exit 0

# The log's time stamps use the Traditional Chinese locale; the tests also
# run the status line under a German one, which writes a decimal comma.
generate=""
for wanted in zh_TW de_DE; do
  locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8$" && continue
  as_root sed -i "s/^# *\($wanted.UTF-8 UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  generate=yes
done
[ -z "$generate" ] || as_root locale-gen
