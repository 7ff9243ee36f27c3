# Sourced by the benchmarks that run the real program against the demo swarm:
# builds it (unless PACKFETCH_PROGRAM names one), runs the calling script again
# in a private network namespace with only loopback, then starts the swarm
# (scripts/demo-swarm.sh, which SEEDER_OPTIONS passes options to).
# Expects $repo; sets $program.
if [ -z "${PACKFETCH_ISOLATED:-}" ]; then
  [ -n "${PACKFETCH_PROGRAM:-}" ] || "$repo/scripts/build.sh" >/dev/null
  exec "$repo/scripts/in-private-network.sh" env PACKFETCH_ISOLATED=1 "$0" "$@"
fi
program=${PACKFETCH_PROGRAM:-$repo/build/qt/packfetch}
. "$repo/scripts/demo-swarm.sh"
