#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database when it is absent and opens
# the module for a demo log-in. Extra arguments go to the host (see: build/host/shopclearing --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
db=build/demo/shopclearing-demo.db
if [ ! -f "$db" ]; then
    mkdir -p build/demo
    build/host/shopclearing --init-demo "$db"
fi
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
To use the module anyway, serve it over VNC and connect a VNC viewer to port 5900:
    QT_QPA_PLATFORM=vnc:size=1280x800 scripts/demo.sh
or run it under a virtual X server:
    xvfb-run -a scripts/demo.sh
MSG
    exit 2
fi
exec build/host/shopclearing --database "$db" --app-folder build/demo "$@"
