#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with mingw-w64 into build-windows/ (BUILD_DIR may
# change that) and makes the installer (build-windows/morvane-VERSION-win64.msi). With --test,
# also runs the Windows suites under Wine (further arguments go to ctest), makes and checks the
# ZIP package (build-windows/morvane-VERSION-win64.zip) and installs, runs and uninstalls the
# installer under Wine. The
# end-to-end suite reads the fixtures of the Linux build (build/, or BUILD_DIR), when it exists.
# GoogleTest for the target and the Wine prefix are made once and kept in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
run_tests=0
if [ "${1:-}" = "--test" ]; then
    run_tests=1
    shift
fi
scripts/setup.sh

build_dir="${WINDOWS_BUILD_DIR:-build-windows}"
jobs="${JOBS:-$(nproc)}"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

# GoogleTest from the Debian sources, built for the target once.
gtest_prefix="$build_dir/_deps/googletest"
if [ ! -f "$gtest_prefix/.built" ]; then
    rm -rf "$build_dir/_deps/googletest-build" "$gtest_prefix"
    cmake -S /usr/src/googletest -B "$build_dir/_deps/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$build_dir/_deps/googletest-build" -j "$jobs" >/dev/null
    cmake --install "$build_dir/_deps/googletest-build" >/dev/null
    touch "$gtest_prefix/.built"
fi

# The Wine prefix, made once: no desktop integration, and the null graphics driver, so that
# windows exist for the window search without an X display.
export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/.made" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.made"
fi
# One wine server for the build's test discovery and for the suites, stopped at the end. The
# prefix's own background programs are started here, away from any pipe: started by a test
# program, they would keep its output pipe open and its reader waiting.
wineserver -p </dev/null >/dev/null 2>&1 || true  # (fails when one runs already)
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DMORVANE_GUI=ON -DMORVANE_HOST_BUILD_DIR="$PWD/${BUILD_DIR:-build}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$jobs"

if [ "$run_tests" -eq 1 ]; then
    # Wine's desktop process starts with the first window and stays while windows are in use; a
    # test that started it would keep it on its output pipe, and ctest would wait for that test
    # until the last window went. A hidden window of our own, made here away from any pipe,
    # starts it first; the wine server's end at exit closes it.
    helper="$build_dir/bin/morvane_test_win32_helper.exe"
    if [ -f "$helper" ]; then
        ready="$build_dir/desktop-ready"
        rm -f "$ready"
        wine "$helper" window "Morvane test desktop" "$(winepath -w "$ready" 2>/dev/null)" </dev/null >/dev/null 2>&1 &
        for _ in $(seq 100); do [ -f "$ready" ] && break; sleep 0.1; done
    fi
    # Under many parallel starts Wine now and then fails to start a test program at all (it
    # "fails" in 0.01 s without a line of output, and passes when started again): a failed
    # test is run once more, and fails the suite only when it fails twice.
    ctest --test-dir "$build_dir" --output-on-failure -j "${JOBS:-$(nproc)}" --repeat until-pass:2 "$@"
    # The package: the programs side by side and the licence notices.
    (cd "$build_dir" && cpack -G ZIP >/dev/null)
    zip_file="$(ls "$build_dir"/morvane-*-win64.zip)"
    listing="$(unzip -Z1 "$zip_file")"
    expected="morvane-gen.exe copyright.txt README.txt LICENSE.txt licences/gcc-runtime.txt licences/mingw-w64-runtime.txt"
    [ -f "$build_dir/bin/morvane.exe" ] && expected="$expected morvane.exe"
    for name in $expected; do
        grep -qx "morvane-[0-9.]*-win64/$name" <<<"$listing" || { echo "$zip_file lacks $name" >&2; exit 1; }
    done
    # The texts: Windows line ends; the README names the version and the window first; the
    # notices are those of what the Windows programs carry (no libraries of the Linux build).
    version=$(sed -n 's/^project(Morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    top="morvane-$version-win64"
    for text in README.txt copyright.txt LICENSE.txt; do
        lines=$(unzip -p "$zip_file" "$top/$text" | grep -c '')
        crlf=$(unzip -p "$zip_file" "$top/$text" | grep -c $'\r$')
        [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || { echo "$text: not every line ends in CR LF" >&2; exit 1; }
    done
    readme=$(unzip -p "$zip_file" "$top/README.txt" | tr -d '\r')
    grep -q "version $version" <<<"$readme" || { echo "README.txt does not name version $version" >&2; exit 1; }
    window_at=$(grep -n 'morvane\.exe ' <<<"$readme" | head -n1 | cut -d: -f1)
    cli_at=$(grep -n 'morvane-gen\.exe ' <<<"$readme" | head -n1 | cut -d: -f1)
    [ -n "$window_at" ] && [ -n "$cli_at" ] && [ "$window_at" -lt "$cli_at" ] ||
        { echo "README.txt does not introduce the window before the command line" >&2; exit 1; }
    if unzip -p "$zip_file" "$top/copyright.txt" | grep -qiE 'libmdb|glib|qt ?6'; then
        echo "copyright.txt names libraries the Windows build does not ship" >&2
        exit 1
    fi
    unzip -p "$zip_file" "$top/LICENSE.txt" | grep -q '^MIT License' || { echo "LICENSE.txt is not the licence" >&2; exit 1; }
    # The programs read in their own process: the reader of the tests stays out.
    if grep -q "morvane-jet-reader" <<<"$listing"; then echo "$zip_file holds a reader program" >&2; exit 1; fi
    echo "package: $zip_file"

    # The installer, built twice (each build is another product of the same version), installed,
    # run, upgraded in place and removed under Wine.
    cmake --build "$build_dir" --target morvane_msi >/dev/null
    msi_file="$build_dir/morvane-$version-win64.msi"
    cp "$msi_file" "$build_dir/_msi/first.msi"
    cmake --build "$build_dir" --target morvane_msi >/dev/null
    # And a newer version of the same files, which replaces the installed one.
    newer=$(awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }' <<<"$version")
    sh packaging/windows/make-msi.sh packaging/windows/morvane.wxs "$build_dir/_msi/stage" src/ui/win32/morvane.ico \
        "$newer" "$build_dir/_msi/newer.msi"
    tests/install/win32/check-msi.sh "$build_dir/_msi/first.msi" "$PWD/${BUILD_DIR:-build}/examples/example.mdb" \
        "$msi_file" "$build_dir/_msi/newer.msi"
    echo "installer: $msi_file"
elif [ -n "$(command -v wixl)" ]; then
    cmake --build "$build_dir" --target morvane_msi >/dev/null
fi
