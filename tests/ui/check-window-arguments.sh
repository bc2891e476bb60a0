#!/bin/sh
# morvane --help and --version print and end without a window (and without a display); a start
# without a display says so in one line and ends with status 1.
# Usage: check-window-arguments.sh MORVANE
set -u
program=$1
status=0
fail() { echo "FAIL: $*"; status=1; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

nodisplay "$program" --version >"$out" 2>"$err"
[ $? -eq 0 ] || fail "--version: status not 0"
grep -q '^morvane [0-9]' "$out" || fail "--version: $(cat "$out")"
[ -s "$err" ] && fail "--version wrote to standard error: $(cat "$err")"

nodisplay "$program" --help >"$out" 2>"$err"
[ $? -eq 0 ] || fail "--help: status not 0"
grep -q '^Usage: morvane ' "$out" || fail "--help: $(head -1 "$out")"
grep -q 'morvane-gen' "$out" || fail "--help does not name morvane-gen"

for display in "" ":97"; do
    if [ -z "$display" ]; then
        nodisplay "$program" >"$out" 2>"$err"
    else
        nodisplay env DISPLAY="$display" "$program" >"$out" 2>"$err"
    fi
    code=$?
    [ $code -eq 1 ] || fail "no display '$display': status $code, not 1"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "no display '$display': not one line: $(cat "$err")"
    grep -q '^morvane: cannot open the window: ' "$err" || fail "no display '$display': $(cat "$err")"
done
[ $status -eq 0 ] && echo "window arguments: checked"
exit $status
