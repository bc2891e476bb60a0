#!/usr/bin/env bash
# Builds the benchmarks and runs them all: the string buffer against std::u16string; checksums
# of the modules generated from the 200- and 2,000-table synthetic databases (to prove that a
# speed change leaves the output byte-identical); the schema benchmark on synthetic databases of
# 1/2x, 1x and 2x the reference size (made once with morvane-mkdb and kept in the build
# directory); morvane-gen against mdb-schema on the real Access files; the growth from 1/2x to
# 2x counted in instructions (callgrind); the window against the command line and the Cancel
# latency, quiet and under load (offscreen; skipped when the window cannot be built).
# Not part of the tests.
#
#   scripts/bench.sh [--reps N] [--no-window] [--small] [--reader PROGRAM] [--backend NAME] [BUILD_DIR]
#       default: build-bench, 3 turns; --small: databases of 1/20 the size, to try the script;
#       --reader: the reader program every generation uses (default: the one built here);
#       --backend own|libmdb|both: the reader's backends the generations are timed with, side
#       by side in the same turns (default both; the checksums are taken with each, the
#       instruction counts with the first, the window benchmark with the reader's default);
#       the real files are looked for in $MORVANE_FIXTURES, default ../shared/fixtures/access
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reps=3
window=1
sizes=(1000 2000 4000)
build=""
reader=""
backend=both
while [[ $# -gt 0 ]]; do
    case "$1" in
        --reps) reps="$2"; shift 2 ;;
        --no-window) window=0; shift ;;
        --small) sizes=(50 100 200); shift ;;
        --reader) reader="$2"; shift 2 ;;
        --reader=*) reader="${1#--reader=}"; shift ;;
        --backend) backend="$2"; shift 2 ;;
        --backend=*) backend="${1#--backend=}"; shift ;;
        -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
        *) build="$1"; shift ;;
    esac
done
build="${build:-$root/build-bench}"
case "$backend" in
    both) backends=(own libmdb) ;;
    own|libmdb) backends=("$backend") ;;
    *) echo "bench.sh: --backend takes own, libmdb or both, not '$backend'" >&2; exit 2 ;;
esac
jobs="$(nproc)"; [[ "$jobs" -gt 8 ]] && jobs=8
fixtures="${MORVANE_FIXTURES:-$root/../shared/fixtures/access}"
if [[ -n "$reader" ]]; then
    reader="$(realpath "$reader")"
    export MORVANE_JET_READER="$reader"   # read by every generation, in every process
fi

configure() { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_GUI="$1" -DMORVANE_BENCH=ON >/dev/null; }
if [[ "$window" == 1 ]] && ! configure ON; then
    echo "bench.sh: no build with the window here; skipping the window benchmark" >&2
    window=0
fi
[[ "$window" == 1 ]] || configure OFF
cmake --build "$build" -j "$jobs" --target morvane-bench morvane-mkdb morvane-jet-reader morvane-gen morvane-gen-reference
if [[ "$window" == 1 ]] && ! cmake --build "$build" -j "$jobs" --target morvane-bench-window; then
    echo "bench.sh: the window benchmark cannot be built; skipping it" >&2
    window=0
fi

data="$build/bench-data"
mkdir -p "$data"
for tables in "${sizes[@]}" 200 2000; do
    [[ -s "$data/synthetic-$tables.mdb" ]] || "$build/bin/morvane-mkdb" --synthetic "$tables" "$data/synthetic-$tables.mdb"
done

# Checksums of the two modules generated from FILE with the reader's backend BACKEND, the
# generation-time line (16) aside.
checksums() {
    local dir
    dir="$(mktemp -d)"
    "$build/bin/morvane-gen-reference" --reader="$2" -q "$1" "$dir"
    printf '  %-20s %-7s' "$(basename "$1")" "$2"
    for module in modDbTblDefs modDbQryDefs; do
        printf '  %s %s (%s bytes)' "$module" "$(sed 16d "$dir/$module.bas" | sha256sum | cut -c1-16)" "$(stat -c %s "$dir/$module.bas")"
    done
    echo
    rm -rf "$dir"
}

# Instructions of one generation of FILE through morvane-gen, counted by callgrind in the
# generator and in the reader process: prints "GENERATOR READER". The profiles are kept in
# BUILD_DIR/callgrind-NAME/ for callgrind_annotate. The reader runs under its own callgrind,
# started by a small wrapper: the generator ends a reader that is slow to leave, and a reader
# under callgrind writes its profile only on its way out; the wrapper's end leaves the reader
# (which has its answer and its pipes) to finish and write it.
instructions() {
    local dir keep real pid
    dir="$(mktemp -d)"
    real="${MORVANE_JET_READER:-$build/bin/morvane-jet-reader}"
    cat >"$dir/reader.sh" <<WRAPPER
#!/bin/sh
exec 3<&0
valgrind --tool=callgrind --callgrind-out-file="$dir/reader.%p.out" --log-file="$dir/reader.%p.log" "$real" "\$@" 0<&3 3<&- &
echo \$! >"$dir/reader.pid"
wait
WRAPPER
    chmod +x "$dir/reader.sh"
    MORVANE_JET_READER="$dir/reader.sh" valgrind --tool=callgrind --callgrind-out-file="$dir/generator.%p.out" \
        --log-file="$dir/generator.%p.log" "$build/bin/morvane-gen-reference" --reader="${backends[0]}" -q "$1" "$dir" >/dev/null 2>&1 || true
    pid="$(cat "$dir/reader.pid" 2>/dev/null || true)"
    if [[ -n "$pid" ]]; then
        while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
    fi
    awk 'FNR == 1 { generator = (FILENAME ~ /generator[.]/) } /^totals:/ { if (generator) g += $2; else r += $2 }
         END { printf "%.0f %.0f\n", g, r }' "$dir"/*.out
    keep="$build/callgrind-$(basename "$1" .mdb)"
    rm -rf "$keep"
    mkdir -p "$keep"
    mv "$dir"/*.out "$keep"/
    rm -rf "$dir"
}

# The figures of the window benchmark against today's targets.
window_targets() {
    awk '/^window run with the list filled/ { for (i = NF; i >= 1; --i) if ($i == "ratio") r = $(i + 1);
             printf "  window/command line %.2f %s (target <= %s: %s)\n", r, label, limit, (r <= limit + 0 ? "met" : "MISSED") }
         /^cancel click/ { for (i = NF; i >= 1; --i) if ($i == "p95") p = $(i + 1);
             printf "  cancel p95 %.1f ms %s (target <= 50: %s)\n", p, label, (p <= 50 ? "met" : "MISSED") }' label="$1" limit="$2"
}

out="$build/bench-results.txt"
{
    echo "morvane-bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
    echo "reader: ${MORVANE_JET_READER:-$build/bin/morvane-jet-reader (default)}, backends: ${backends[*]}"
    "$build/bin/morvane-bench" buffer 21 || true
    "$build/bin/morvane-bench" allocs "$data/synthetic-200.mdb" "$data/synthetic-${sizes[1]}.mdb" || true
    echo "checksums of the generated modules (sha256, first 16 digits, line 16 aside)"
    for b in "${backends[@]}"; do
        checksums "$data/synthetic-200.mdb" "$b"
        checksums "$data/synthetic-2000.mdb" "$b"
    done
    "$build/bin/morvane-bench" --backend="$backend" schema --reps "$reps" \
        "$data/synthetic-${sizes[0]}.mdb" "$data/synthetic-${sizes[1]}.mdb" "$data/synthetic-${sizes[2]}.mdb" || true
    if [[ -d "$fixtures" ]]; then
        mapfile -t files < <(find "$fixtures" -type f \( -iname '*.mdb' -o -iname '*.accdb' \) | sort)
        "$build/bin/morvane-bench" --backend="$backend" fixtures --reps 21 "${files[@]}" || true
    else
        echo "no real files in $fixtures; morvane-gen against mdb-schema skipped"
    fi
    if command -v valgrind >/dev/null; then
        echo "growth of the generation counted in instructions (callgrind, backend ${backends[0]}), 1/2x synthetic-${sizes[0]}.mdb to 2x synthetic-${sizes[2]}.mdb"
        tmp="$(mktemp -d)"
        instructions "$data/synthetic-${sizes[0]}.mdb" >"$tmp/half" &
        instructions "$data/synthetic-${sizes[2]}.mdb" >"$tmp/double" &
        wait
        read -r gh rh <"$tmp/half"
        read -r g2 r2 <"$tmp/double"
        rm -rf "$tmp"
        awk -v gh="$gh" -v rh="$rh" -v g2="$g2" -v r2="$r2" 'function line(name, a, b) {
                g = (a > 0) ? b / a : 0
                printf "  %-20s 1/2x %15.0f  2x %15.0f  growth %.3f  (target <= 4.1: %s)\n", name, a, b, g, (a > 0 && g <= 4.1 ? "met" : "MISSED") }
            BEGIN { if (rh > 0 || r2 > 0) { line("generator", gh, g2); line("reader", rh, r2); line("both processes", gh + rh, g2 + r2) }
                    else line("generation", gh, g2) }'
    else
        echo "no valgrind: the growth in instructions is not counted"
    fi
    if [[ "$window" == 1 ]]; then
        echo "window against the command line on $data/synthetic-${sizes[1]}.mdb, quiet"
        QT_QPA_PLATFORM=offscreen "$build/bin/morvane-bench-window" "$data/synthetic-${sizes[1]}.mdb" "$reps" 20 2>/dev/null | tee "$build/window-quiet.txt" || true
        window_targets "(quiet)" 1.2 <"$build/window-quiet.txt"
        # One busy process per core: stress where it is installed, else a shell loop per core.
        if command -v stress >/dev/null; then
            echo "the same under load: stress --cpu $(nproc) (one busy process per core)"
            setsid stress --cpu "$(nproc)" --timeout 900 >/dev/null 2>&1 &
        else
            echo "the same under load: $(nproc) busy shell loops (one per core; no stress here)"
            setsid bash -c 'for ((i = 0; i < $1; ++i)); do (while :; do :; done) & done; sleep 900; kill 0' _ "$(nproc)" \
                >/dev/null 2>&1 &
        fi
        if true; then
            load=$!
            sleep 2
            QT_QPA_PLATFORM=offscreen "$build/bin/morvane-bench-window" "$data/synthetic-${sizes[1]}.mdb" "$reps" 20 2>/dev/null | tee "$build/window-load.txt" || true
            kill -- -"$load" 2>/dev/null || true
            wait "$load" 2>/dev/null || true
            window_targets "(under load)" 1.3 <"$build/window-load.txt" || true
        fi
    fi
    # The Win32 window under Wine, when the Windows build is there (scripts/build-windows.sh).
    winbuild="${WINDOWS_BUILD_DIR:-$root/build-windows}"
    if [[ "$window" == 1 && -x "$(command -v wine)" && -f "$winbuild/bin/ui_win32_bench.exe" ]]; then
        echo "the Win32 window against morvane-gen.exe under Wine on $data/synthetic-${sizes[1]}.mdb"
        WINDOWS_BUILD_DIR="$winbuild" "$root/scripts/win32-bench.sh" --file "$reps" "$data/synthetic-${sizes[1]}.mdb" || true
    else
        echo "no Windows build in $winbuild: the Win32 window under Wine is not measured"
    fi
    if [[ -x "$(command -v wine)" && -f "$winbuild/bin/morvane-gen.exe" ]]; then
        WINDOWS_BUILD_DIR="$winbuild" BUILD_DIR="$build" "$root/scripts/win32-bench.sh" --memory "$data/synthetic-${sizes[2]}.mdb" || true
    else
        echo "no Windows build in $winbuild: the peak memory under Wine is not measured"
    fi
} 2>&1 | tee "$out"
echo "figures written to $out"
