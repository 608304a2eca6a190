#!/usr/bin/env bash
# Installs what is missing, builds the program (only the host, nothing else), creates the
# demo database when it is absent and opens the module for a demo log-in. Extra arguments
# go to the host (see: build/host/shopclearing --help).
#
#   scripts/demo.sh [--shop N --user N ...]        on this machine's display
#   scripts/demo.sh --vnc [PORT] [host arguments]  without a display: served over VNC on
#                                                  127.0.0.1 only (default port 5900); reach
#                                                  it from elsewhere through an SSH tunnel:
#                                                  ssh -L 5900:127.0.0.1:5900 this-machine
set -euo pipefail
cd "$(dirname "$0")/.."

vnc=0
port=5900
if [ "${1:-}" = "--vnc" ]; then
    vnc=1
    shift
    if [[ "${1:-}" =~ ^[0-9]+$ ]]; then port=$1; shift; fi
fi

# Qt's own VNC platform listens on every network interface, without a password.
case "${QT_QPA_PLATFORM:-}" in
    vnc*)
        cat <<'MSG' >&2
QT_QPA_PLATFORM=vnc would serve the module on every network interface without a password.
Use the VNC route that listens on this machine only:
    scripts/demo.sh --vnc
MSG
        exit 2
        ;;
esac

if [ "$vnc" -eq 1 ]; then
    scripts/install-deps.sh xvfb x11vnc
else
    scripts/install-deps.sh
fi

# The demo needs the host program only; tests and benchmarks are built by scripts/test.sh.
[ -f build/CMakeCache.txt ] || cmake --preset default
cmake --build build --target shopclearing

db=build/demo/shopclearing-demo.db
if [ ! -f "$db" ]; then
    mkdir -p build/demo
    build/host/shopclearing --init-demo "$db"
fi
run=(build/host/shopclearing --database "$db" --app-folder build/demo "$@")

if [ "$vnc" -eq 1 ]; then
    # A virtual X display for the module, and a VNC server on it bound to 127.0.0.1.
    display=":$((port - 5900 + 40))"
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
    xvfb_pid=$!
    vnc_pid=
    trap 'kill $vnc_pid "$xvfb_pid" 2>/dev/null || true' EXIT
    sleep 1
    x11vnc -display "$display" -localhost -rfbport "$port" -forever -quiet -nopw &
    vnc_pid=$!
    echo "VNC: connect a viewer to 127.0.0.1:$port (this machine only)."
    status=0
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "${run[@]}" || status=$?
    exit "$status"
fi

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat <<'MSG'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
To use the module anyway, serve it over VNC on this machine only (port 5900) and connect a
VNC viewer to 127.0.0.1:5900 (from elsewhere through ssh -L 5900:127.0.0.1:5900):
    scripts/demo.sh --vnc
or run it under a virtual X server:
    xvfb-run -a scripts/demo.sh
MSG
    exit 2
fi
exec "${run[@]}"
