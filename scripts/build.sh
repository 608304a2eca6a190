#!/usr/bin/env bash
# Configures (once) and builds the whole tree with the default preset, the libraries in
# batches of files as the demo builds them. A build/ that scripts/demo.sh configured for its
# quick first build (-O1 -g1) is configured again with the default preset first, so that the
# tests and benchmarks run on the default build.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default -DDMGCLR_UNITY_BUILD=ON
elif grep -q '^DMGCLR_DEMO_BUILD:BOOL=ON$' build/CMakeCache.txt; then
    cmake --preset default
fi
cmake --build --preset default
