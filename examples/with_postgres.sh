#!/usr/bin/env bash
# usage: with_postgres.sh COMMAND [ARGUMENT...]
#
# Runs COMMAND with a throwaway PostgreSQL server, libpq's PG* environment variables
# set to reach it, and exits with COMMAND's status (77 when no PostgreSQL server is
# installed). The server is a cluster of its own, made by initdb in a temporary
# directory; it listens on a Unix socket in that directory only (no TCP port) and
# trusts whoever reaches the socket. When the script ends, whatever the outcome,
# the server is stopped and the directory removed.
set -euo pipefail

# The server's programs: PG_BINDIR, else where pg_config says, else Debian's place.
bindir=${PG_BINDIR:-$(pg_config --bindir 2>/dev/null || true)}
[ -x "$bindir/initdb" ] ||
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ ! -x "$bindir/initdb" ]; then
  echo "no PostgreSQL server found (Debian: apt-get install postgresql)" >&2
  exit 77
fi

# initdb refuses to run as root: then the server runs as the package's postgres user.
as_server=()
dir=$(mktemp -d)
if [ "$(id -u)" -eq 0 ]; then
  as_server=(runuser -u postgres --)
  chown postgres "$dir"
fi

stop_server() {
  if [ -f "$dir/watchdog.pid" ]; then kill "$(cat "$dir/watchdog.pid")" 2>/dev/null || true; fi
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 1' HUP INT TERM
# A script killed outright (a CTest timeout kills with SIGKILL) runs no trap: a
# watchdog outside its process tree then stops the server once the script is gone.
watch="$(declare -p dir bindir as_server); $(declare -f stop_server)
echo \$\$ >\"\$dir/watchdog.pid\"; while kill -0 $$ 2>/dev/null; do sleep 1; done
rm -f \"\$dir/watchdog.pid\"; stop_server"
( (cd / && exec setsid bash -c "$watch") & ) </dev/null >/dev/null 2>&1

# The server's programs run in its directory: the postgres user may not read ours.
if ! (cd "$dir" && "${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U postgres \
  --auth=trust --no-locale -E UTF8 --no-sync >"$dir/initdb.log" 2>&1); then
  cat "$dir/initdb.log" >&2
  exit 1
fi
if ! (cd "$dir" && "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" \
  -w -o "-p 5432 -c listen_addresses='' -k '$dir' -c fsync=off" start >/dev/null); then
  cat "$dir/server.log" >&2
  exit 1
fi

export PGHOST=$dir PGPORT=5432 PGUSER=postgres PGDATABASE=postgres
unset PGHOSTADDR PGSERVICE PGSERVICEFILE PGOPTIONS PGPASSWORD
status=0
"$@" || status=$?
exit $status
