#!/usr/bin/env bash
# The Windows window's run against the generator's own, under Wine (see bench/README.md):
#   scripts/win32-bench.sh [TURNS]               on an in-memory database of the 1x shape
#   scripts/win32-bench.sh --file [TURNS [FILE [CANCELS]]] the window with the real reader on
#       FILE against morvane-gen.exe on FILE, then Cancel clicked at random moments of CANCELS
#       runs (default 20); FILE defaults to the 1x synthetic database (2,000 tables), written
#       once with the Linux build's morvane-mkdb into the Windows build tree.
#   scripts/win32-bench.sh --memory [FILE]       the peak resident memory of one morvane-gen.exe
#       run on FILE (default the 2x synthetic database, 4,000 tables), stripped as the packages
#       ship it, beside that of a trivial .exe under the same measurement (what Wine itself takes)
# TURNS defaults to 5. Needs the Windows build (scripts/build-windows.sh), and for the default
# FILE the Linux build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="$(cd "${WINDOWS_BUILD_DIR:-build-windows}" && pwd)"
export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
# The peak resident size, in MB, of the process that runs the .exe: wait4's ru_maxrss of the
# wine command, whose loader becomes the program's process (the wine server, started apart, is
# not counted).
peak_mb() {
    python3 -c 'import os, subprocess, sys
p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(p.pid, 0)
sys.exit("status %d" % os.waitstatus_to_exitcode(status)) if status else print("%.1f" % (usage.ru_maxrss / 1024))' "$@"
}
if [ "${1:-}" = "--memory" ]; then
    file="${2:-$build_dir/bench-data/synthetic-4000.mdb}"
    if [ ! -s "$file" ]; then
        mkdir -p "$(dirname "$file")"
        "${BUILD_DIR:-build}/bin/morvane-mkdb" --synthetic 4000 "$file.part"
        mv "$file.part" "$file"
    fi
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    # The packages ship the programs stripped; a build with debug information would count it
    # too (Wine reads a PE image's sections, .debug_* among them, into memory: about 45 MB).
    x86_64-w64-mingw32-strip -o "$tmp/morvane-gen.exe" "$build_dir/bin/morvane-gen.exe"
    printf 'int main() { return 0; }\n' >"$tmp/trivial.cpp"
    x86_64-w64-mingw32-g++-posix -O2 -static-libgcc -static-libstdc++ -o "$tmp/trivial.exe" "$tmp/trivial.cpp"
    wineserver -p >/dev/null 2>&1 || true  # one server for both, started apart
    wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
    mkdir "$tmp/out"
    trivial="$(peak_mb wine "$tmp/trivial.exe")"
    program="$(peak_mb wine "$tmp/morvane-gen.exe" -q "$(winepath -w "$file" 2>/dev/null)" "$(winepath -w "$tmp/out" 2>/dev/null)")"
    awk -v t="$trivial" -v p="$program" -v f="$(basename "$file")" 'BEGIN {
        printf "peak resident memory under Wine, morvane-gen.exe on %s: %.1f MB (target <= 70: %s)\n", f, p, (p <= 70 ? "met" : "MISSED")
        printf "  of it Wine itself (a trivial .exe under the same measurement) %.1f MB, the program %.1f MB\n", t, p - t }'
    exit 0
fi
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
