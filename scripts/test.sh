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

# The fuzz tests once more under AddressSanitizer and UndefinedBehaviorSanitizer (the sanitize
# preset, built into build-sanitize): only the libraries they need are built.
[ -f build-sanitize/CMakeCache.txt ] || cmake --preset sanitize
cmake --build --preset sanitize --target tst_fuzz_dialect tst_fuzz_convert tst_fuzz_module
ctest --preset sanitize -R '^tst_fuzz_'
