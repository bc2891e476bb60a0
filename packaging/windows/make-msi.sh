#!/bin/sh
# Makes the Windows installer from the staged files of the Windows build: wixl writes the
# package from morvane.wxs, then msibuild adds what wixl cannot say. Any warning of wixl fails
# the build, as it drops the attributes it does not know with only a warning.
# Usage: make-msi.sh WXS STAGE ICON VERSION OUTPUT
set -eu
wxs=$1 stage=$2 icon=$3 version=$4 output=$5
work="$output.work"
rm -rf "$work" "$output"
mkdir -p "$work"
work=$(cd "$work" && pwd)
wxs=$(cd "$(dirname "$wxs")" && pwd)/$(basename "$wxs")
trap 'rm -rf "$work"' EXIT

# wixl takes the files by paths relative to the folder it runs in: the staged tree.
cp "$icon" "$work/morvane.ico"
icon=$(realpath --relative-to="$stage" "$work/morvane.ico")
if ! (cd "$stage" && wixl -a x64 -D "Version=$version" -D Stage=. -D "Icon=$icon" \
    -o "$work/morvane.msi" "$wxs") 2>"$work/wixl.err" || [ -s "$work/wixl.err" ]; then
    cat "$work/wixl.err" >&2
    echo "make-msi: wixl failed or warned (every warning is an error here)" >&2
    exit 1
fi

# The user's PATH gets the program folder at its end while the feature AddToPath is installed;
# "=-" sets it at install and takes it out again at uninstall.
printf 'Environment\tName\tValue\tComponent_\r\ns72\tl255\tL255\ts72\r\nEnvironment\tEnvironment\r\n' \
    >"$work/Environment.idt"
printf 'PathEntry\t=-PATH\t[~];[INSTALLDIR]\tPathEntry\r\n' >>"$work/Environment.idt"
# The upgrade takes in the installed package of this very version too (VersionMaxInclusive,
# 0x200), so a rebuilt package replaces it rather than installing a second product.
msiinfo export "$work/morvane.msi" Upgrade >"$work/Upgrade.export"
awk -F '\t' 'BEGIN { OFS = "\t"; ORS = "\r\n" }
    { sub(/\r$/, "") }
    NR > 3 && $7 == "WIX_UPGRADE_DETECTED" && $5 % 1024 < 512 { $5 += 512; patched = 1 }
    { print }
    END { if (!patched) exit 1 }' "$work/Upgrade.export" >"$work/Upgrade.idt" ||
    { echo "make-msi: no upgrade row to widen" >&2; exit 1; }
msibuild "$work/morvane.msi" -i "$work/Environment.idt" -i "$work/Upgrade.idt"
mv "$work/morvane.msi" "$output"
