#!/bin/sh
# The man pages render without a warning from groff (all warnings on) and open with man -l.
# Usage: check-man-pages.sh PAGE...
set -u
export LC_ALL=C.UTF-8 MANWIDTH=80
status=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
fail() { echo "FAIL: $*"; status=1; }
for page in "$@"; do
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
    text=$(man --warnings=w -l "$page" 2>"$err") || fail "$page: man -l failed"
    [ -s "$err" ] && fail "$page: man -l warns: $(cat "$err")"
    for section in NAME SYNOPSIS DESCRIPTION FILES "SEE ALSO"; do
        printf '%s\n' "$text" | grep -q "^$section\$" || fail "$page: no $section section"
    done
done
# The page made from --help carries the exit status as a section of its own, and the
# sections that --help lacks.
for page in "$@"; do
    case $page in
    */morvane-gen.1)
        text=$(man -l "$page" 2>/dev/null)
        for section in OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES; do
            printf '%s\n' "$text" | grep -q "^$section\$" || fail "$page: no $section section"
        done
        printf '%s\n' "$text" | grep -q "morvane.ini" || fail "$page: morvane.ini not described"
        # The help's morvane.ini example keeps its lines (help2man alone fills them into one).
        printf '%s\n' "$text" | grep -q "\[prefixes\] *table=" && fail "$page: the morvane.ini example lost its lines"
        ;;
    esac
done
[ $status -eq 0 ] && echo "man pages: $# checked"
exit $status
