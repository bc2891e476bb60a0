#!/usr/bin/env bash
# The time-boxed fuzz run of CI: builds the libFuzzer targets with clang (-DMORVANE_FUZZ=ON) in
# build-fuzz/ (FUZZ_BUILD_DIR) and runs each for FUZZ_SECONDS (default 60) on one core, seeded with
# its checked-in corpus and the shared fixtures below 700 kB (MORVANE_FIXTURES, default
# ../shared/fixtures). A crash, a leak or a timeout fails the run and leaves its input in
# build-fuzz/fuzz/TARGET/artifacts/. The corpus replays run in every ctest run besides.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
fixtures="$(realpath -m "${MORVANE_FIXTURES:-../shared/fixtures}")"
# Its own compiler, so warnings of gcc's build (CMAKE_ARGS) do not apply here.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON \
    -DMORVANE_GUI=OFF -DMORVANE_TESTS=ON -DMORVANE_FIXTURES="$fixtures" >/dev/null
targets=(jet_decoder_fuzz jet_reader_fuzz)
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
status=0
for target in "${targets[@]}"; do
    work="$build/fuzz/$target"
    mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
    cp -n tests/jet/decoder/fuzz/corpus/* "$work/seeds/" 2>/dev/null || true
    if [ -d "$fixtures/access" ]; then
        find "$fixtures/access" -type f \( -name '*.mdb' -o -name '*.accdb' \) -size -700k \
            -exec cp -n -t "$work/seeds/" {} +
    else
        echo "fuzz: no shared fixtures in $fixtures/access; $target starts from the checked-in corpus only"
    fi
    echo "== $target, ${seconds} s"
    "$build/bin/$target" "$work/corpus" "$work/seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=131072 -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/log" 2>&1 || {
        status=1
        tail -n 40 "$work/log"
        echo "fuzz: $target failed; its input is in $work/artifacts/" >&2
        continue
    }
    grep -E '^(stat::number_of_executed_units|Done )' "$work/log" || tail -n 3 "$work/log"
done
exit "$status"
