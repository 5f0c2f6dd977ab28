#!/usr/bin/env bash
# A PostgreSQL server of the tests' own: initdb into a new directory under
# /tmp, a Unix socket in that directory and no TCP listener, password
# authentication (scram) with the password in a PGPASSFILE beside it.
#
#   pg_server.sh start ENV_FILE   starts one and writes ENV_FILE, lines of
#                                 NAME=VALUE: QOR_PG_DIR (the directory),
#                                 PGHOST (the socket's directory), PGUSER,
#                                 PGPASSFILE
#   pg_server.sh stop ENV_FILE    stops the server ENV_FILE names and
#                                 removes its directory and ENV_FILE
#   pg_server.sh crash ENV_FILE   stops it at once, as a crash would
#                                 (pg_ctl -m immediate), keeping its files
#   pg_server.sh again ENV_FILE   starts it again after a crash
#
# Run as root, the server runs as an unprivileged user (postgres, else
# nobody): initdb and the server refuse to run as root. Without the
# server's programs it fails, loudly.
set -euo pipefail

usage() {
    echo "usage: pg_server.sh start|stop|crash|again ENV_FILE" >&2
    exit 2
}
[ $# -eq 2 ] || usage
action=$1
env_file=$2

# The server's programs: where pg_config says, else the newest installed.
bindir=""
if command -v pg_config >/dev/null 2>&1; then
    bindir=$(pg_config --bindir 2>/dev/null || true)
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    bindir=""
    for d in /usr/lib/postgresql/*/bin; do
        [ -x "$d/initdb" ] && bindir=$d
    done
fi
if [ -z "$bindir" ]; then
    echo "pg_server.sh: no PostgreSQL server programs (initdb, pg_ctl); install the" \
        "postgresql package (scripts/install-deps)" >&2
    exit 1
fi

# Runs a command as the server's user.
as_server=()
server_user=""
if [ "$(id -u)" -eq 0 ]; then
    if id postgres >/dev/null 2>&1; then server_user=postgres; else server_user=nobody; fi
    as_server=(setpriv --reuid="$server_user" --regid="$(id -g "$server_user")" --clear-groups
               --)
fi

case $action in
    start)
        # A server an interrupted run left behind is stopped first.
        if [ -f "$env_file" ]; then bash "${BASH_SOURCE[0]}" stop "$env_file"; fi
        dir=$(mktemp -d /tmp/qor-pg-XXXXXX)
        chmod 0755 "$dir"
        password=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
        user=qor_test
        printf '%s\n' "$password" >"$dir/password"
        if [ -n "$server_user" ]; then chown "$server_user" "$dir" "$dir/password"; fi
        chmod 0600 "$dir/password"
        if ! "${as_server[@]}" "$bindir/initdb" -D "$dir/data" -U "$user" \
            --auth=scram-sha-256 --pwfile="$dir/password" --no-sync -E UTF8 \
            --locale=C >"$dir/initdb.log" 2>&1; then
            cat "$dir/initdb.log" >&2
            rm -rf "$dir"
            exit 1
        fi
        rm -f "$dir/password"
        {
            echo "listen_addresses = ''"
            echo "unix_socket_directories = '$dir'"
            echo "max_connections = 200"
            # A crash of the server (pg_ctl -m immediate) keeps what it
            # committed: its writes reach the kernel; only a crash of the
            # machine would lose them.
            echo "fsync = off"
            echo "full_page_writes = off"
        } >>"$dir/data/postgresql.conf"
        # The tests' own file of passwords, for libpq (mode 0600, or it is
        # not read).
        printf '*:*:*:%s:%s\n' "$user" "$password" >"$dir/pgpass"
        chmod 0600 "$dir/pgpass"
        if [ -n "$server_user" ]; then chown "$(id -u):$(id -g)" "$dir/pgpass"; fi
        if ! "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
            -t 60 start >/dev/null; then
            cat "$dir/server.log" >&2 || true
            rm -rf "$dir"
            exit 1
        fi
        {
            echo "QOR_PG_DIR=$dir"
            echo "QOR_PG_BINDIR=$bindir"
            echo "PGHOST=$dir"
            echo "PGUSER=$user"
            echo "PGPASSFILE=$dir/pgpass"
        } >"$env_file"
        ;;
    stop)
        [ -f "$env_file" ] || exit 0
        dir=$(sed -n 's/^QOR_PG_DIR=//p' "$env_file")
        rm -f "$env_file"
        case $dir in
            /tmp/qor-pg-*) ;;
            *)
                echo "pg_server.sh: $env_file names no server of these tests" >&2
                exit 1
                ;;
        esac
        if [ -f "$dir/data/postmaster.pid" ]; then
            "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
        fi
        rm -rf "$dir"
        ;;
    crash | again)
        dir=$(sed -n 's/^QOR_PG_DIR=//p' "$env_file")
        [ -d "$dir/data" ] || { echo "pg_server.sh: $env_file names no server" >&2; exit 1; }
        if [ "$action" = crash ]; then
            "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
        else
            "${as_server[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
                start >/dev/null
        fi
        ;;
    *) usage ;;
esac
