#!/bin/bash
# The bash completion of morvane-gen: every option that --help prints is completed (a new
# option without completion fails here); the first argument completes database files and
# directories, the second directories only.
# Usage: check-completion.sh PROGRAM COMPLETION-FILE
set -u
program=$1 completion=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

# shellcheck source=/dev/null
source "$completion"
complete_words() {  # the words of a command line, the last being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _morvane_gen
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

help=$("$program" --help) || fail "$program --help failed"
mapfile -t options < <(printf '%s\n' "$help" |
    grep -oE '(^|[][ ,(])--?[A-Za-z][-A-Za-z0-9]*' | sed -E 's/^[][ ,(]//' | sort -u)
[ "${#options[@]}" -ge 5 ] || fail "found only ${#options[@]} options in --help: ${options[*]}"
for option in "${options[@]}"; do
    complete_words morvane-gen "$option" | grep -qxF -- "$option" ||
        fail "option $option (from --help) is not completed"
    complete_words morvane-gen "${option:0:2}" | grep -qxF -- "$option" ||
        fail "option $option is not offered for '${option:0:2}'"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/sub dir" "$tmp/out"
touch "$tmp/app.mdb" "$tmp/OLD.MDB" "$tmp/new.accdb" "$tmp/notes.txt" "$tmp/app.mdb.bak"
cd "$tmp" || exit 1
expect() {  # what: expected words, one a line; then the command line
    local what=$1 expected=$2
    shift 2
    local got
    got=$(complete_words "$@")
    [ "$got" = "$expected" ] || fail "$what: expected [$expected], got [$got]"
}
expect "database files and directories" "$(printf '%s\n' OLD.MDB app.mdb new.accdb out 'sub dir')" \
    morvane-gen ""
expect "database after options" "$(printf '%s\n' app.mdb)" morvane-gen -q --check a
expect "directory as second argument" "$(printf '%s\n' out 'sub dir')" morvane-gen app.mdb ""
expect "directory after an option's value" "$(printf '%s\n' out 'sub dir')" \
    morvane-gen --table-prefix tbl app.mdb ""
expect "nothing for a prefix value" "" morvane-gen --table-prefix ""
expect "any file for the password file" "$(printf '%s\n' notes.txt)" morvane-gen --password-file no
expect "directory after the password file" "$(printf '%s\n' out 'sub dir')" \
    morvane-gen --password-file notes.txt app.mdb ""
expect "a name after -- is an argument" "$(printf '%s\n' out 'sub dir')" morvane-gen -- -x.mdb ""

[ $status -eq 0 ] && echo "completion: ${#options[@]} options of --help completed: ${options[*]}"
exit $status
