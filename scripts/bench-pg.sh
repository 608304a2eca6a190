#!/usr/bin/env bash
# Runs the PostgreSQL benchmark (bench/pg) on a throwaway cluster started in a temporary folder
# and removed afterwards, with the server's durable defaults (fsync and synchronous commit on),
# as a shop's server runs. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
pgdir=$(mktemp -d /tmp/dmgclr-pg.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$pgdir"' EXIT
uri=$(DMGCLR_PG_DURABLE=1 scripts/pg-cluster.sh start "$pgdir" | tail -n 1)
DMGCLR_BENCH_PG="$uri" build/bench/pg/bench_pg
