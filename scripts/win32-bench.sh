#!/usr/bin/env bash
# The Windows window's run against the generator's own, under Wine (see bench/README.md):
#   scripts/win32-bench.sh [TURNS]               on an in-memory database of the 1x shape
#   scripts/win32-bench.sh --file [TURNS [FILE [CANCELS]]] the window with the real reader on
#       FILE against morvane-gen.exe on FILE, then Cancel clicked at random moments of CANCELS
#       runs (default 20); FILE defaults to the 1x synthetic database (2,000 tables), written
#       once with the Linux build's morvane-mkdb into the Windows build tree.
# TURNS defaults to 5. Needs the Windows build (scripts/build-windows.sh), and for the default
# FILE the Linux build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="$(cd "${WINDOWS_BUILD_DIR:-build-windows}" && pwd)"
export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
if [ "${1:-}" = "--file" ]; then
    shift
    turns="${1:-5}"
    file="${2:-}"
    cancels="${3:-20}"
    if [ -z "$file" ]; then
        file="$build_dir/bench-data/synthetic-2000.mdb"
        if [ ! -s "$file" ]; then
            mkdir -p "$(dirname "$file")"
            "${BUILD_DIR:-build}/bin/morvane-mkdb" --synthetic 2000 "$file.part"
            mv "$file.part" "$file"
        fi
    fi
    wine "$build_dir/bin/ui_win32_bench.exe" "$turns" "$(winepath -w "$file" 2>/dev/null)" "$cancels" 2>/dev/null
else
    wine "$build_dir/bin/ui_win32_bench.exe" "${1:-5}" 2>/dev/null
fi
