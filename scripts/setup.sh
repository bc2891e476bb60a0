#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, when it is missing. With --example,
# only what building morvane-gen and the example database needs (scripts/run-example.sh): no
# window toolkit, no test tools, no Windows cross build.
set -euo pipefail
# The example: the compiler, the build tools and the libraries of morvane-gen (libcrypto opens
# protected files), help2man for the man page.
pkgs=(build-essential cmake ninja-build pkg-config
      nlohmann-json3-dev libxcb1-dev libssl-dev help2man)
if [ "${1:-}" != "--example" ]; then
    # The window, the tests (libmdb is their reference reader), the benchmarks and the package
    # check.
    pkgs+=(git python3 libgtest-dev libgmock-dev libbenchmark-dev mdbtools mdbtools-dev libglib2.0-dev
           qt6-base-dev qt6-base-dev-tools libgl-dev
           xvfb xauth x11-utils fonts-dejavu-core
           groff-base man-db lintian binutils dpkg-dev
           nodejs npm)
    # The format check (scripts/check-format.sh) and the fuzz run (libFuzzer with clang).
    pkgs+=(clang-format clang libclang-rt-14-dev)
    # The Windows cross build (scripts/build-windows.sh), its tests under Wine, its ZIP package
    # and its installer (wixl and msitools).
    pkgs+=(g++-mingw-w64-x86-64-posix googletest wine wine64 unzip wixl msitools)
fi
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
if [ "${1:-}" != "--example" ] && [ -f tools/mdbcheck/package.json ] && [ ! -d tools/mdbcheck/node_modules ]; then
    (cd tools/mdbcheck && npm ci --silent --no-audit --no-fund)
fi
