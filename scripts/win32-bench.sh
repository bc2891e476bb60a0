#!/usr/bin/env bash
# The Windows window's run against the generator's own, under Wine (see bench/README.md):
#   scripts/win32-bench.sh [TURNS]     default 5; needs the Windows build (scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="$(cd "${WINDOWS_BUILD_DIR:-build-windows}" && pwd)"
export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
wine "$build_dir/bin/ui_win32_bench.exe" "${1:-5}" 2>/dev/null
