#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a folder: initdb, then the server listening on a Unix
# socket in that folder only (no TCP), trust authentication for local connections.
#
#   scripts/pg-cluster.sh start DIR   creates the cluster in DIR (a new or empty folder), starts
#                                     it and prints its connection URI on the last line
#   scripts/pg-cluster.sh stop DIR    stops the server and removes DIR
#
# The server runs without durability (no fsync, asynchronous commit), which is what tests
# want; DMGCLR_PG_DURABLE=1 keeps the server's durable defaults (for measuring commits).
#
# PostgreSQL refuses to run as root: as root, the server runs as the unprivileged user
# "nobody", which is given the folder. Fails with a clear message when the server cannot start.
set -euo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

bindir=${PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "pg-cluster: the PostgreSQL server programs are not installed (run scripts/install-deps.sh)" >&2
    exit 1
fi

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

case "$action" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # The socket path must stay short (about 100 bytes) for the kernel.
    if [ ${#dir} -gt 80 ]; then
        echo "pg-cluster: the folder path $dir is too long for a Unix socket" >&2
        exit 1
    fi
    [ "$(id -u)" -eq 0 ] && chown nobody: "$dir"
    chmod 700 "$dir"
    if ! as_server "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
            >"$dir/initdb.log" 2>&1; then
        echo "pg-cluster: initdb failed:" >&2
        cat "$dir/initdb.log" >&2
        exit 1
    fi
    durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${DMGCLR_PG_DURABLE:-0}" = 1 ] && durability=""
    if ! as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "-c listen_addresses='' -c unix_socket_directories='$dir' $durability -c max_connections=100" \
            start >"$dir/pg_ctl.log" 2>&1; then
        echo "pg-cluster: the PostgreSQL server did not start:" >&2
        cat "$dir/pg_ctl.log" "$dir/server.log" >&2 2>/dev/null || true
        exit 1
    fi
    as_server "$bindir/psql" -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
        -c "create database dmgclr" >/dev/null
    echo "postgresql:///dmgclr?host=$dir&user=postgres"
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
