#!/usr/bin/env bash
# Builds the Windows installer from a folder holding what the Windows zip holds: wixl makes the
# MSI, and msibuild adds what wixl cannot write, the user's PATH: on install the program's
# folder after what PATH held, on removal that folder alone taken out again.
# Usage: release/make_msi.sh FOLDER MSI LABEL
set -euo pipefail
folder=$1 msi=$2 label=$3
root=$(cd "$(dirname "$0")/.." && pwd)
case $msi in /*) ;; *) msi=$PWD/$msi ;; esac
fail() { echo "make_msi: $*" >&2; exit 1; }
# An MSI's version is three numbers; a snapshot's label begins with the version it is near.
version=${label%%[~+]*}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$label does not begin with a version of three numbers"
# The product code names one version's package: made from the label, it is the same wherever
# the label is built, and differs between any two labels.
product_code=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.NAMESPACE_URL, "cp866to1251.msi/" + sys.argv[1])).upper())' "$label")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# wixl finds each file's Source from the folder it runs in.
(cd "$folder" && wixl -a x64 -D ProductCode="$product_code" -D ProductVersion="$version" -D Label="$label" \
  -o "$scratch/cp866to1251.msi" "$root/release/cp866to1251.wxs" 2> "$scratch/wixl.log") ||
  fail "wixl failed: $(cat "$scratch/wixl.log")"
[ ! -s "$scratch/wixl.log" ] || fail "wixl warns: $(cat "$scratch/wixl.log")"
# = sets the variable on install, - removes it on removal; [~] keeps what it held, and makes
# the removal take out only the part added.
printf 'Environment\tName\tValue\tComponent_\ns72\tl255\tL255\ts72\nEnvironment\tEnvironment\nUserPath\t=-Path\t[~];[INSTALLDIR]\tProgram\n' \
  > "$scratch/Environment.idt"
msibuild "$scratch/cp866to1251.msi" -i "$scratch/Environment.idt" \
  -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)" ||
  fail "msibuild could not add the PATH to the MSI"
mv "$scratch/cp866to1251.msi" "$msi"
