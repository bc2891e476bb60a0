#!/usr/bin/env bash
# The long fuzz run over the reader's reading code, by hand (needs clang with libFuzzer:
# apt-get install clang libclang-rt-14-dev).
#
#   tests/jet/fuzz/run-fuzz.sh [work-dir] [extra libFuzzer options…]
#
# Seeds the corpus with the shared Access fixtures, runs in fork mode so that crashes and hangs
# inside libmdb are recorded and the run goes on, and leaves crash-*/timeout-*/oom-* files in
# the work directory. Replay one with: <build>/bin/jet_fuzz_replay <file>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
work="${1:-$root/build-fuzz}"
shift || true
fixtures="$root/../shared/fixtures/access"
mkdir -p "$work/corpus" "$work/artifacts"
find "$fixtures" -type f \( -name '*.mdb' -o -name '*.accdb' \) -size -700k -exec cp -n {} "$work/corpus/" \;
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" "$here/JetReaderFuzz.cpp" "$root/src/jet/reader/JetFileSession.cpp" \
    $(pkg-config --cflags --libs libmdb glib-2.0) -o "$work/jet_reader_fuzz"
cd "$work"
exec ./jet_reader_fuzz corpus -artifact_prefix=artifacts/ -max_len=1048576 -timeout=10 -rss_limit_mb=2048 \
    -fork="${FUZZ_JOBS:-4}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -runs="${FUZZ_RUNS:-100000}" "$@"
