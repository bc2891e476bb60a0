#!/usr/bin/env bash
# Sets up, builds and runs every test: the Linux suites, the sources' format, the Linux suites
# again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), a time-boxed fuzz run
# (build-fuzz/, scripts/fuzz.sh), then the Windows suites (cross-built into build-windows/, run
# under Wine), each also when an earlier part failed; the status is that of the first part that
# failed. MORVANE_FORMAT=0, MORVANE_SANITIZE_RUN=0, MORVANE_FUZZ_RUN=0 and MORVANE_WINDOWS=0 leave
# a part out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tests and the window, also in a tree that was configured without them.
CMAKE_ARGS="-DMORVANE_TESTS=ON -DMORVANE_GUI=ON ${CMAKE_ARGS:-}" scripts/build.sh
build_dir="${BUILD_DIR:-build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}" "$@" || status=$?
if [ "${MORVANE_FORMAT:-1}" != "0" ]; then
    scripts/check-format.sh || { [ "$status" -ne 0 ] || status=$?; }
fi
if [ "${MORVANE_SANITIZE_RUN:-1}" != "0" ]; then
    # Every test runs under the sanitizers (MORVANE_ASAN_EXCLUDE: a ctest -E pattern, to leave
    # tests out by hand).
    asan_exclude=(${MORVANE_ASAN_EXCLUDE:+-E "$MORVANE_ASAN_EXCLUDE"})
    asan_build="${ASAN_BUILD_DIR:-build-asan}"
    if BUILD_DIR="$asan_build" CMAKE_ARGS="-DMORVANE_TESTS=ON -DMORVANE_GUI=ON -DMORVANE_SANITIZE=ON ${CMAKE_ARGS:-}" \
        scripts/build.sh; then
        ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}" \
            UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
            ctest --test-dir "$asan_build" --output-on-failure -j "${JOBS:-$(nproc)}" "${asan_exclude[@]}" "$@" ||
            { [ "$status" -ne 0 ] || status=$?; }
    else
        [ "$status" -ne 0 ] || status=1
    fi
fi
if [ "${MORVANE_FUZZ_RUN:-1}" != "0" ]; then
    scripts/fuzz.sh || { [ "$status" -ne 0 ] || status=$?; }
fi
if [ "${MORVANE_WINDOWS:-1}" != "0" ]; then
    scripts/build-windows.sh --test "$@" || { [ "$status" -ne 0 ] || status=$?; }
fi
# The Debian package: built, checked with lintian, installed and run (needs root or sudo).
if [ "$status" -eq 0 ]; then
    scripts/check-package.sh || status=$?
fi
exit "$status"
