#!/usr/bin/env bash
# Sets up, builds, and generates both modules of the bundled example database into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir="${BUILD_DIR:-build}"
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
