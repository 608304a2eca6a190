#!/usr/bin/env bash
# Installs the Debian packages the module needs to build, run and test, and a font that
# covers Arabic and Chinese item names; PostgreSQL 15 (server and client library) for the
# server database and its tests. Extra package names given as arguments are installed
# too (scripts/demo.sh --vnc asks for its virtual display and VNC server this way).
# Runs apt-get only when something is missing; as root directly, otherwise through sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins libgl-dev
    qt6-charts-dev libqt6charts6 libqt6opengl6-dev
    libsqlite3-dev sqlite3
    postgresql-15 libpq-dev
    fonts-noto-core fonts-noto-cjk
    poppler-utils
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
