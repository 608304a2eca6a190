#!/usr/bin/env bash
# Configures (once) and builds the whole tree with the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake --preset default
cmake --build --preset default
