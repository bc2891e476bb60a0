#!/usr/bin/env bash
# Pictures of the Windows window under Wine on a virtual display with a window manager:
# OUTDIR/win32-fresh.png, win32-running.png (a third of the way through a long run) and
# win32-done.png (after it). Needs the Windows build (scripts/build-windows.sh); uses a Wine
# prefix of its own with the X11 graphics driver (the tests' prefix has none).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:?usage: scripts/win32-screenshots.sh OUTDIR}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
build_dir="$(cd "${WINDOWS_BUILD_DIR:-build-windows}" && pwd)"
program="$build_dir/bin/ui_win32_screenshots.exe"
[ -f "$program" ] || { echo "no $program: run scripts/build-windows.sh first" >&2; exit 1; }

export WINEPREFIX="$build_dir/wineprefix-x11" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$openbox" "$xvfb" 2>/dev/null || true; wineserver -k >/dev/null 2>&1 || true' EXIT
export DISPLAY="$display"
sleep 1
openbox --sm-disable >/tmp/morvane-openbox.log 2>&1 &
openbox=$!
if [ ! -f "$WINEPREFIX/.made" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.made"
fi
sleep 1

# The program stops at each picture with "shoot NAME X Y W H"; the picture takes the window
# and its title bar (drawn by the window manager above the window's rectangle).
coproc SHOTS { wine "$program" 2>/dev/null; }
shots_pid=$SHOTS_PID
while read -r word name x y w h <&"${SHOTS[0]}"; do
    [ "$word" = shoot ] || continue
    x=${x//$'\r'/}; y=${y//$'\r'/}; w=${w//$'\r'/}; h=${h//$'\r'/}
    top=$((y > 30 ? y - 30 : 0))
    import -window root -crop "$((w + 8))x$((h + y - top + 8))+$((x > 4 ? x - 4 : 0))+$top" +repage \
        "$out/win32-$name.png"
    echo "wrote $out/win32-$name.png"
    echo ok >&"${SHOTS[1]}"
done
wait "$shots_pid" 2>/dev/null || true
