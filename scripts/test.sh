#!/usr/bin/env bash
# Sets up, builds and runs every test: the Linux suites, then the Windows suites (cross-built
# into build-windows/, run under Wine), also when a Linux test failed; the status is that of
# the first part that failed. MORVANE_WINDOWS=0 leaves the Windows part out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tests and the window, also in a tree that was configured without them.
CMAKE_ARGS="-DMORVANE_TESTS=ON -DMORVANE_GUI=ON ${CMAKE_ARGS:-}" scripts/build.sh
build_dir="${BUILD_DIR:-build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}" "$@" || status=$?
if [ "${MORVANE_WINDOWS:-1}" != "0" ]; then
    scripts/build-windows.sh --test "$@" || { [ "$status" -ne 0 ] || status=$?; }
fi
# The Debian package: built, checked with lintian, installed and run (needs root or sudo).
if [ "$status" -eq 0 ]; then
    scripts/check-package.sh || status=$?
fi
exit "$status"
