#!/bin/sh
# Runs a command in a private network namespace with only loopback up, so that
# nothing it starts (DHT, UPnP, NAT-PMP, local discovery) reaches any other host.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
if [ "$(id -u)" -eq 0 ]; then flags=-n; else flags=-rn; fi
exec unshare $flags sh -c 'ip link set lo up && exec "$@"' sh "$@"
