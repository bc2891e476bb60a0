#!/usr/bin/env bash
# Sets up, builds, and generates both modules of the bundled example database into out/. It
# installs and builds only what that needs (morvane-gen and the example, without
# the window or the tests), in a build tree of its own (build-example/, or BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --example
build_dir="${BUILD_DIR:-build-example}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
    -DMORVANE_GUI=OFF -DMORVANE_TESTS=OFF ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
rm -rf out && mkdir -p out
"$build_dir/bin/morvane-gen" "$build_dir/examples/example.mdb" out
echo
echo "The modules are in $(pwd)/out:"
for f in out/modDbTblDefs.bas out/modDbQryDefs.bas; do
    echo
    echo "== $f ($(wc -l < "$f") lines): its first line, then the first constants after the header"
    head -n 1 "$f"
    echo "..."
    sed -n '52,64p' "$f"
done
