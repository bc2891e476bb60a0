#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, when it is missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config git python3
      libgtest-dev libgmock-dev libbenchmark-dev
      mdbtools mdbtools-dev libglib2.0-dev nlohmann-json3-dev
      qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
      xvfb xauth x11-utils fonts-dejavu-core
      help2man groff-base man-db lintian binutils dpkg-dev
      libssl-dev nodejs npm)
# The Windows cross build (scripts/build-windows.sh), its tests under Wine and its ZIP package.
pkgs+=(g++-mingw-w64-x86-64-posix googletest wine wine64 unzip)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs from another source may already bring npm with it.
if command -v npm >/dev/null 2>&1; then
    missing=("${missing[@]/npm}")
fi
if command -v node >/dev/null 2>&1; then
    missing=("${missing[@]/nodejs}")
fi
missing=($(printf '%s\n' "${missing[@]}" | sed '/^$/d'))
if [ "${#missing[@]}" -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    echo "Installing: ${missing[*]}"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
# The second reader of the tests (mdb-reader), pinned by its lock file.
if [ -f tools/mdbcheck/package.json ] && [ ! -d tools/mdbcheck/node_modules ]; then
    (cd tools/mdbcheck && npm ci --silent --no-audit --no-fund)
fi
