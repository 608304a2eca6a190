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

# The display is checked before anything is installed or built: a machine without one
# learns it at once, not after the build.
if [ "$vnc" -eq 0 ] && [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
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

if [ "$vnc" -eq 1 ]; then
    scripts/install-deps.sh xvfb x11vnc openbox
else
    scripts/install-deps.sh
fi

# The demo needs the host program only; tests and benchmarks are built by scripts/test.sh.
# A first build (the "demo" preset) compiles the module's libraries in batches of files, at
# -O1 with line tables only, on every core: about a third of the compiler's time of the
# default build. scripts/build.sh configures build/ again with the default preset before it
# builds the tests. ccache, when installed, keeps later builds short.
jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f build/CMakeCache.txt ]; then
    if command -v ccache >/dev/null 2>&1 && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
        export CMAKE_CXX_COMPILER_LAUNCHER=ccache
    fi
    cmake --preset demo
fi
cmake --build build -j "$jobs" --target shopclearing

db=build/demo/shopclearing-demo.db
if [ ! -f "$db" ]; then
    mkdir -p build/demo
    build/host/shopclearing --init-demo "$db"
fi
run=(build/host/shopclearing --database "$db" --app-folder build/demo "$@")

if [ "$vnc" -eq 1 ]; then
    # A virtual X display with a small window manager (windows can be moved, the preview is
    # not cut), and a VNC server on it bound to 127.0.0.1 and protected by a password made
    # for this session and printed once.
    display=":$((port - 5900 + 40))"
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
    xvfb_pid=$!
    vnc_pid=
    wm_pid=
    secret_dir=$(mktemp -d)
    trap 'kill $vnc_pid $wm_pid "$xvfb_pid" 2>/dev/null || true; rm -rf "$secret_dir"' EXIT
    sleep 1
    DISPLAY="$display" openbox >/dev/null 2>&1 &
    wm_pid=$!
    password=$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 8)
    x11vnc -storepasswd "$password" "$secret_dir/passwd" >/dev/null 2>&1
    x11vnc -display "$display" -localhost -rfbport "$port" -forever -quiet -rfbauth "$secret_dir/passwd" &
    vnc_pid=$!
    echo "VNC: connect a viewer to 127.0.0.1:$port (this machine only) with the password $password"
    status=0
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "${run[@]}" || status=$?
    exit "$status"
fi

exec "${run[@]}"
