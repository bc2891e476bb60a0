#!/usr/bin/env bash
# The long fuzz run over the decoder, by hand (clang with libFuzzer):
#
#   tests/jet/decoder/fuzz/run-fuzz.sh [work-dir] [extra libFuzzer options…]
#
# Builds the fuzz target in <work-dir>/build (-DMORVANE_FUZZ=ON), seeds the corpus with the
# checked-in inputs and the fixtures cut to their first 4, 16 and 32 pages, and runs
# FUZZ_JOBS jobs of FUZZ_RUNS executions each. Crashes, timeouts and leaks land in
# <work-dir>/artifacts; replay one with: <build>/bin/jet_decoder_fuzz_replay <file>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
work="${1:-$root/build-fuzz-decoder}"
shift || true
fixtures="${MORVANE_FIXTURES:-$root/../shared/fixtures}/access"
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
CC=clang CXX=clang++ cmake -S "$root" -B "$work/build" -G Ninja -DMORVANE_FUZZ=ON -DMORVANE_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/build" -j "${JOBS:-4}" --target jet_decoder_fuzz
cp -n "$here"/corpus/* "$work/seeds/" 2>/dev/null || true
find "$fixtures" -type f \( -name '*.mdb' -o -name '*.accdb' \) | while read -r f; do
    page=4096
    [ "$(od -An -tu1 -j20 -N1 "$f" | tr -d ' ')" = 0 ] && page=2048
    for n in 4 16 32; do head -c $((n * page)) "$f" > "$work/seeds/$(basename "$f").$n"; done
done
cd "$work"
exec "$work/build/bin/jet_decoder_fuzz" corpus seeds -artifact_prefix=artifacts/ -max_len=131072 -timeout=10 \
    -rss_limit_mb=2048 -jobs="${FUZZ_JOBS:-4}" -workers="${FUZZ_JOBS:-4}" -runs="${FUZZ_RUNS:-300000}" \
    -print_final_stats=1 "$@"
