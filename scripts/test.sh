#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; ends with CTest's summary.
# The database tests run on SQLite and on a throwaway PostgreSQL cluster started here in a
# temporary folder (scripts/pg-cluster.sh) and removed at exit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen

pgdir=$(mktemp -d /tmp/dmgclr-pg.XXXXXX)
trap 'scripts/pg-cluster.sh stop "$pgdir"' EXIT
if ! uri=$(scripts/pg-cluster.sh start "$pgdir" | tail -n 1); then
    echo "test.sh: the throwaway PostgreSQL cluster could not be started; see the messages above." >&2
    exit 1
fi
export DMGCLR_TEST_PG="$uri"
echo "PostgreSQL tests run on $DMGCLR_TEST_PG"
ctest --preset default -j "$(nproc)"
