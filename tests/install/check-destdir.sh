#!/bin/sh
# cmake --install into a DESTDIR, then the installed morvane-gen run from there on the example
# database: it reads the database in its own process and writes both modules as the build
# tree's program does. Nothing installed is a reader program, and no installed program needs
# libmdb.
# Usage: check-destdir.sh BUILD-DIR EXAMPLE-MDB WITH-WINDOW(0/1)
set -u
build=$1 example=$2 window=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root="$tmp/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1; }

usr="$root/usr"
files="bin/morvane-gen
       share/man/man1/morvane-gen.1.gz share/bash-completion/completions/morvane-gen
       share/doc/morvane/copyright share/doc/morvane/changelog.gz"
[ "$window" = 1 ] && files="$files bin/morvane share/applications/morvane.desktop
       share/icons/hicolor/scalable/apps/morvane.svg share/man/man1/morvane.1.gz"
for f in $files; do
    [ -f "$usr/$f" ] || fail "not installed: $f"
done
programs="bin/morvane-gen"
[ "$window" = 1 ] && programs="$programs bin/morvane"
for f in $programs; do
    [ -x "$usr/$f" ] || fail "not executable: $f"
    # Nothing installed may point back into the build tree.
    readelf -d "$usr/$f" 2>/dev/null | grep -qE 'R(UN)?PATH' && fail "$f keeps a run path"
    # The programs read with our own decoder: libmdb is no library of theirs.
    libs=$(ldd "$usr/$f" 2>/dev/null)
    case $libs in *libmdb*) fail "$f links libmdb" ;; esac
done
found=$(find "$root" -name 'morvane-jet-reader*' -o -name 'libmdb*')
[ -z "$found" ] && [ ! -e "$usr/libexec/morvane" ] || fail "installed besides the programs: $found"

# The installed program, with nothing of the build around it.
run() {
    env -u MORVANE_JET_READER HOME="$tmp/home" XDG_STATE_HOME="$tmp/state" "$@"
}
mkdir -p "$tmp/home" "$tmp/out" "$tmp/ref"
run "$usr/bin/morvane-gen" --version >"$tmp/version" 2>&1 || fail "--version failed: $(cat "$tmp/version")"
# A start that logs nothing writes nothing: no log, beside the program or in the state folder.
run "$usr/bin/morvane-gen" --help >"$tmp/help" 2>&1 || fail "--help failed: $(cat "$tmp/help")"
[ -z "$(ls -A "$usr/bin" | grep -v '^morvane')" ] && [ ! -e "$usr/bin/morvane-gen.txt" ] ||
    fail "--help wrote into the program's folder: $(ls "$usr/bin")"
[ ! -e "$tmp/state" ] || fail "--help made the state folder: $(find "$tmp/state")"
run "$usr/bin/morvane-gen" "$example" "$tmp/out" >"$tmp/gen.out" 2>&1
code=$?
[ $code -eq 0 ] || fail "installed morvane-gen exited $code: $(cat "$tmp/gen.out")"
[ "$(grep -c '^Wrote ' "$tmp/gen.out")" -eq 2 ] || fail "expected two 'Wrote' lines: $(cat "$tmp/gen.out")"
for m in modDbTblDefs.bas modDbQryDefs.bas; do
    [ -s "$tmp/out/$m" ] || { fail "$m not written"; continue; }
    grep -q 'TDEF_\|QDEF_' "$tmp/out/$m" || fail "$m holds no constants"
done
# The same modules as the build tree's program writes (the generation-time line aside).
env -u MORVANE_JET_READER "$build/bin/morvane-gen" -q "$example" "$tmp/ref" || fail "build tree run"
for m in modDbTblDefs.bas modDbQryDefs.bas; do
    sed 16d "$tmp/out/$m" >"$tmp/a" && sed 16d "$tmp/ref/$m" >"$tmp/b" && cmp -s "$tmp/a" "$tmp/b" ||
        fail "$m differs from the build tree's"
done

# The run's traces, if any, went to the state folder, never beside the program.
[ ! -e "$usr/bin/morvane-gen.txt" ] || fail "the installed morvane-gen wrote its log beside itself"

[ $status -eq 0 ] && echo "installed into a DESTDIR; the installed morvane-gen wrote both modules"
exit $status
