#!/bin/sh
# Makes morvane-gen.1 from the program's --help and --version with help2man, adding the
# sections of the include file. The help's "Exit status:" block becomes the page's EXIT STATUS
# section (help2man makes it a subsection of OPTIONS).
# Usage: make-morvane-gen-man.sh PROGRAM INCLUDE OUTPUT
set -eu
program=$1 include=$2 output=$3
tmp="$output.tmp"
help2man --no-info --no-discard-stderr \
    --name "write Visual Basic constant modules from an Access/Jet database" \
    --section 1 --source "Morvane" --manual "User Commands" \
    --include "$include" --output "$tmp" "$program"
sed -e 's/^\.SS "Exit status:"$/.SH "EXIT STATUS"/' "$tmp" > "$output"
rm -f "$tmp"
