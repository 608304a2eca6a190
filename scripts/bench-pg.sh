#!/usr/bin/env bash
# Runs the PostgreSQL benchmark (bench/pg) on a throwaway cluster started in a temporary folder
# and removed afterwards. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
pgdir=$(mktemp -d /tmp/dmgclr-pg.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$pgdir"' EXIT
uri=$(scripts/pg-cluster.sh start "$pgdir" | tail -n 1)
DMGCLR_BENCH_PG="$uri" build/bench/pg/bench_pg
