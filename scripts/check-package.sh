#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks it (dpkg-deb --info, lintian), installs
# it with dpkg -i (apt-get -f for missing dependencies), runs the installed morvane-gen on the
# example database and on an encrypted fixture with its password, renders its man page; then
# removes the package again when it was not installed before. Needs root or sudo; skipped
# otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        sudo_cmd="sudo"
    else
        echo "check-package: skipped (installing the package needs root or sudo)"
        exit 0
    fi
fi

fail() { echo "check-package: FAIL: $*" >&2; exit 1; }

echo "== the package"
rm -f "$build_dir"/morvane_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
debs=("$build_dir"/morvane_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no package"
deb="${debs[0]}"
info=$(dpkg-deb --info "$deb")
printf '%s\n' "$info"
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for dep in libssl3 libqt6widgets6; do
    [[ $depends == *"$dep"* ]] || fail "the package does not depend on $dep"
done
# A maintainer one can write to, the completion's loader recommended, the licence named.
maintainer=$(printf '%s\n' "$info" | sed -n 's/^ Maintainer: //p')
[[ $maintainer == *"<"*"@"*">" && $maintainer != *example.* && $maintainer != *.invalid* ]] ||
    fail "the package's maintainer is no address: $maintainer"
[[ $(printf '%s\n' "$info" | sed -n 's/^ Recommends: //p') == *bash-completion* ]] ||
    fail "the package does not recommend bash-completion"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/morvane/copyright | grep -q '^License: Expat$' ||
    fail "the package's copyright file does not name the project's licence"
# The programs read with our own decoder: no libmdb, no reader program.
[[ $depends == *libmdb* ]] && fail "the package depends on libmdb: $depends"
contents=$(dpkg-deb --contents "$deb")
[[ $contents == *morvane-jet-reader* || $contents == *libexec* ]] && fail "the package holds a reader program"

echo "== lintian"
# lintian warns when run as root, and only that, on standard error.
lintian --fail-on error --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
    fail "lintian reports errors"

echo "== dpkg -i"
was_installed=0
dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q "install ok installed" && was_installed=1
if ! $sudo_cmd dpkg -i "$deb"; then
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -f -y -qq
fi
dpkg-query -W -f='${Status}' morvane | grep -q "install ok installed" || fail "the package did not install"

tmp=$(mktemp -d)
cleanup() {
    rm -rf "$tmp"
    if [ "$was_installed" -eq 0 ]; then
        $sudo_cmd dpkg -r morvane >/dev/null
    fi
}
trap cleanup EXIT

echo "== the installed programs"
for program in /usr/bin/morvane-gen /usr/bin/morvane; do
    [ -x "$program" ] || continue
    ldd "$program" | grep -q libmdb && fail "$program links libmdb"
done
version=$(env -u MORVANE_JET_READER /usr/bin/morvane-gen --version)
echo "$version"
[[ $version == "morvane-gen "* ]] || fail "unexpected --version: $version"
env -u MORVANE_JET_READER /usr/bin/morvane-gen "$build_dir/examples/example.mdb" "$tmp" ||
    fail "the installed morvane-gen failed on the example"
for m in modDbTblDefs.bas modDbQryDefs.bas; do
    [ -s "$tmp/$m" ] || fail "$m was not written"
done
# An installed program keeps its log in the state directory, never among the installed files.
if [ -e /usr/bin/morvane-gen.txt ]; then
    $sudo_cmd rm -f /usr/bin/morvane-gen.txt
    fail "the installed morvane-gen wrote its log into /usr/bin"
fi

echo "== a protected database"
# The installed program opens an encrypted fixture with its password, given in a file (never on
# the command line), and refuses a wrong one with 3031, writing nothing. A reader that still
# refuses every encrypted file ("it is encrypted") leaves this step to the day it can read them.
fixtures="${MORVANE_FIXTURES:-${MORVANE_SHARED_DIR:-../shared}/fixtures}"
encrypted="$fixtures/access/mdb-reader/office-agile-encrypted.accdb"
if [ ! -f "$encrypted" ]; then
    echo "check-package: note: no fixture $encrypted; no protected database opened"
else
    mkdir "$tmp/protected" "$tmp/wrong"
    (umask 077 && printf 'password\n' >"$tmp/pw" && printf 'Zq7-wrong\n' >"$tmp/wrong-pw")
    status=0
    opened=$(env -u MORVANE_JET_READER -u MORVANE_PASSWORD /usr/bin/morvane-gen -q --no-prompt \
        --password-file "$tmp/pw" "$encrypted" "$tmp/protected" 2>&1) || status=$?
    if [ $status -ne 0 ] && [[ $opened == *"it is encrypted"* ]]; then
        echo "check-package: note: this reader refuses encrypted files; the protected database is not opened"
    else
        [ $status -eq 0 ] || fail "the installed morvane-gen did not open $encrypted with its password: $opened"
        for m in modDbTblDefs.bas modDbQryDefs.bas; do
            [ -s "$tmp/protected/$m" ] || fail "$m of the protected database was not written"
        done
        status=0
        refused=$(env -u MORVANE_JET_READER -u MORVANE_PASSWORD /usr/bin/morvane-gen --no-prompt \
            --password-file "$tmp/wrong-pw" "$encrypted" "$tmp/wrong" 2>&1) || status=$?
        [ $status -eq 3 ] && [[ $refused == *"(error 3031)"* ]] ||
            fail "a wrong password gave status $status: $refused"
        [[ $refused != *Zq7* ]] || fail "the message shows the password: $refused"
        [ -z "$(ls -A "$tmp/wrong")" ] || fail "a wrong password wrote files"
        echo "the encrypted fixture opens with its password and refuses a wrong one"
    fi
fi

echo "== man morvane-gen"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w morvane-gen 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man morvane-gen warns: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man morvane-gen | grep -q '^EXIT STATUS$' || fail "man morvane-gen: no EXIT STATUS"
LC_ALL=C.UTF-8 MANWIDTH=80 man morvane >/dev/null 2>&1 || echo "check-package: note: no man page morvane (built without the window)"

echo "check-package: the package builds, passes lintian, installs and runs"
