#!/usr/bin/env bash
# Builds the benchmarks and runs them all: the string buffer against std::u16string, then the
# schema benchmark on synthetic databases of 1/2x, 1x and 2x the reference size (made once
# with morvane-mkdb and kept in the build directory), then the window against the command line
# (offscreen; skipped when the window cannot be built). Not part of the tests.
#
#   scripts/bench.sh [--reps N] [--no-window] [--small] [BUILD_DIR]
#       default: build-bench, 3 turns; --small: databases of 1/20 the size, to try the script
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reps=3
window=1
sizes=(1000 2000 4000)
build=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --reps) reps="$2"; shift 2 ;;
        --no-window) window=0; shift ;;
        --small) sizes=(50 100 200); shift ;;
        -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
        *) build="$1"; shift ;;
    esac
done
build="${build:-$root/build-bench}"
jobs="$(nproc)"; [[ "$jobs" -gt 8 ]] && jobs=8

configure() { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_GUI="$1" -DMORVANE_BENCH=ON >/dev/null; }
if [[ "$window" == 1 ]] && ! configure ON; then
    echo "bench.sh: no build with the window here; skipping the window benchmark" >&2
    window=0
fi
[[ "$window" == 1 ]] || configure OFF
cmake --build "$build" -j "$jobs" --target morvane-bench morvane-mkdb morvane-jet-reader morvane-gen
if [[ "$window" == 1 ]] && ! cmake --build "$build" -j "$jobs" --target morvane-bench-window; then
    echo "bench.sh: the window benchmark cannot be built; skipping it" >&2
    window=0
fi

data="$build/bench-data"
mkdir -p "$data"
for tables in "${sizes[@]}"; do
    [[ -s "$data/synthetic-$tables.mdb" ]] || "$build/bin/morvane-mkdb" --synthetic "$tables" "$data/synthetic-$tables.mdb"
done

out="$build/bench-results.txt"
{
    echo "morvane-bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores"
    "$build/bin/morvane-bench" buffer 21 || true
    "$build/bin/morvane-bench" schema --reps "$reps" \
        "$data/synthetic-${sizes[0]}.mdb" "$data/synthetic-${sizes[1]}.mdb" "$data/synthetic-${sizes[2]}.mdb" || true
    if [[ "$window" == 1 ]]; then
        echo "window against the command line on $data/synthetic-${sizes[1]}.mdb"
        QT_QPA_PLATFORM=offscreen "$build/bin/morvane-bench-window" "$data/synthetic-${sizes[1]}.mdb" "$reps" 20 || true
    fi
} 2>&1 | tee "$out"
echo "figures written to $out"
