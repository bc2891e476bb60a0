#!/usr/bin/env bash
# The Windows installer under Wine, as a user would meet it: installs without a question into
# %LOCALAPPDATA%\Programs\Morvane, with its Start menu shortcut (working folder: the user's
# documents), morvane-gen.exe on the user's PATH and an entry in Apps & features; the installed
# morvane-gen.exe writes the example's modules; the same package installed again, a rebuilt
# one of the same version and a newer version leave one product (an older one is refused); the
# uninstall leaves nothing behind.
# Usage: check-msi.sh MSI EXAMPLE_MDB REBUILT_MSI NEWER_MSI
#   REBUILT_MSI: the same version made once more (another product code, the same upgrade code);
#   NEWER_MSI: the same files as a higher version.
# WINEPREFIX and the wine server are the caller's (scripts/build-windows.sh --test).
set -euo pipefail
msi=$1 example=$2 rebuilt=$3 newer=$4
fail() { echo "check-msi: FAIL: $*" >&2; exit 1; }
run() { wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
msiexec() {  # msiexec's status is that of the wine command
    wine msiexec "$@" </dev/null >/dev/null 2>&1
}
unix() { winepath -u "$1" 2>/dev/null; }

local_app=$(run cmd /c echo %LOCALAPPDATA%)
roaming=$(run cmd /c echo %APPDATA%)
profile=$(run cmd /c echo %USERPROFILE%)
install_dir=$(unix "$local_app\\Programs\\Morvane")
shortcut=$(unix "$roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Morvane.lnk")
[ -n "$install_dir" ] && [ -n "$shortcut" ] || fail "no user folders in the Wine prefix"

# The Apps & features entries of Morvane (their registry keys), in either root.
products() {
    for root in HKCU HKLM; do
        run reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s |
            awk '/^HKEY_/ { key = $0 } /^ +DisplayName +REG_SZ +Morvane$/ { print key }'
    done
}
user_path() { run reg query 'HKCU\Environment' /v PATH | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }

if [ -n "$(products)" ] || [ -e "$install_dir" ]; then
    fail "Morvane is installed in the Wine prefix already"
fi
out=$(mktemp -d)
cleanup() {
    local status=$?
    rm -rf "$out"
    if [ "$status" -ne 0 ]; then  # a failed check takes back what it installed
        for package in "$newer" "$rebuilt" "$msi"; do msiexec /x "$(winepath -w "$package")" /qn || true; done
    fi
}
trap cleanup EXIT

echo "== msiexec /i /qn"
msiexec /i "$(winepath -w "$msi")" /qn || fail "the install failed (status $?)"
expected="morvane.exe morvane-gen.exe README.txt LICENSE.txt copyright.txt licences/gcc-runtime.txt
licences/mingw-w64-runtime.txt"
for name in $expected; do
    [ -f "$install_dir/$name" ] || fail "the install lacks $name"
done
[ -f "$shortcut" ] || fail "no Start menu shortcut Morvane"
# The shortcut's strings (UTF-16): its target and its working folder, the user's documents.
lnk=$(strings -el "$shortcut")
grep -qx 'morvane.exe' <<<"$lnk" || fail "the shortcut does not start morvane.exe: $lnk"
grep -qixF "$profile\\Documents\\" <<<"$lnk" || grep -qixF "$profile\\Documents" <<<"$lnk" ||
    fail "the shortcut's working folder is not the documents: $lnk"
path=$(user_path)
grep -qiF "$local_app\\Programs\\Morvane" <<<"$path" || fail "the user's PATH lacks the program folder: $path"
keys=$(products)
[ "$(grep -c . <<<"$keys")" -eq 1 ] || fail "expected one Apps & features entry, found: $keys"
package_version() { msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }'; }
entry_version() { run reg query "$(products)" /v DisplayVersion | sed -n 's/^ *DisplayVersion *REG_SZ *//p'; }
version=$(entry_version)
[ -n "$version" ] && [ "$version" = "$(package_version "$msi")" ] ||
    fail "the entry's version '$version' is not the package's ($(package_version "$msi"))"
location=$(run reg query "$keys" /v InstallLocation | sed -n 's/^ *InstallLocation *REG_SZ *//p')
[ "${location%\\}" = "$local_app\\Programs\\Morvane" ] || fail "the entry's folder is '$location'"
echo "installed: $install_dir, version $version, PATH $path"

echo "== the installed morvane-gen.exe on the example"
(cd "$out" && wine "$install_dir/morvane-gen.exe" "$(winepath -w "$example")" "$(winepath -w "$out")" \
    </dev/null >"$out/stdout" 2>"$out/stderr") || { cat "$out/stderr" >&2; fail "morvane-gen.exe failed"; }
for m in modDbTblDefs.bas modDbQryDefs.bas; do
    head -c 40 "$out/$m" 2>/dev/null | grep -q '^Attribute VB_Name' || fail "$m was not written"
done
for f in "$install_dir"/*; do
    case "$(basename "$f")" in *.txt | *.exe | licences) ;; *) fail "the program wrote $(basename "$f") into its folder" ;; esac
done
[ ! -e "$install_dir/morvane-gen.txt" ] || fail "the program wrote its log into its folder"

echo "== the same package again, then a rebuilt one of the same version"
msiexec /i "$(winepath -w "$msi")" /qn || true  # already installed: nothing to do, or a repair
[ "$(products | grep -c .)" -eq 1 ] || fail "the same package installed twice: $(products)"
msiexec /i "$(winepath -w "$rebuilt")" /qn || fail "the rebuilt package did not install (status $?)"
keys=$(products)
[ "$(grep -c . <<<"$keys")" -eq 1 ] || fail "the rebuilt package installed beside the first: $keys"
[ -f "$install_dir/morvane-gen.exe" ] || fail "the upgrade lost the programs"
[ "$(user_path | grep -o 'Programs\\Morvane' | grep -c .)" -eq 1 ] || fail "the PATH entry doubled: $(user_path)"

echo "== a newer version, then the older one again"
msiexec /i "$(winepath -w "$newer")" /qn || fail "the newer package did not install (status $?)"
[ "$(products | grep -c .)" -eq 1 ] || fail "the newer package installed beside the older: $(products)"
[ "$(entry_version)" = "$(package_version "$newer")" ] || fail "Apps & features shows $(entry_version) after the upgrade"
if msiexec /i "$(winepath -w "$msi")" /qn; then fail "the older package installed over the newer"; fi
[ "$(entry_version)" = "$(package_version "$newer")" ] || fail "the older package replaced the newer"

echo "== msiexec /x /qn"
msiexec /x "$(winepath -w "$newer")" /qn || fail "the uninstall failed (status $?)"
[ ! -e "$install_dir" ] || fail "the uninstall left $(cd "$install_dir" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the uninstall left the shortcut"
if grep -qiF 'Programs\Morvane' <<<"$(user_path)"; then fail "the uninstall left the PATH entry: $(user_path)"; fi
[ -z "$(products)" ] || fail "the uninstall left the Apps & features entry: $(products)"
if run reg query 'HKCU\Software\Morvane' >/dev/null && [ -n "$(run reg query 'HKCU\Software\Morvane' /s)" ]; then
    fail "the uninstall left HKCU\\Software\\Morvane: $(run reg query 'HKCU\Software\Morvane' /s)"
fi
echo "check-msi: the installer installs, runs, upgrades in place and uninstalls cleanly"
