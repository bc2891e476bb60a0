#!/bin/sh
# Makes morvane-gen.1 from the program's --help and --version with help2man, adding the
# sections of the include file. The help's "Exit status:" block becomes the page's EXIT STATUS
# section (help2man makes it a subsection of OPTIONS), and an indented block of several lines
# (the morvane.ini example) stays an example, line by line, where help2man would fill it into
# one paragraph.
# Usage: make-morvane-gen-man.sh PROGRAM INCLUDE OUTPUT
set -eu
program=$1 include=$2 output=$3
tmp="$output.tmp"
help2man --no-info --no-discard-stderr \
    --name "write Visual Basic constant modules from an Access/Jet database" \
    --section 1 --source "Morvane" --manual "User Commands" \
    --include "$include" --output "$tmp" "$program"
sed -e 's/^\.SS "Exit status:"$/.SH "EXIT STATUS"/' "$tmp" | awk '
    function flush() {
        if (n > 1) print ".nf"
        for (i = 1; i <= n; i++) print block[i]
        if (n > 1) print ".fi"
        n = 0
    }
    inblock && /^\./ { flush(); inblock = 0 }
    inblock { block[++n] = $0; next }
    /^\.IP$/ { print; inblock = 1; n = 0; next }
    { print }
    END { flush() }
' > "$output"
rm -f "$tmp"
