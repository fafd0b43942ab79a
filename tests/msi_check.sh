#!/usr/bin/env bash
# What a Windows user gets from the MSI, under Wine in a Windows of its own: installed quietly,
# the five files in Program Files\cp866to1251, its folder after what the user's PATH held, and
# in a new console the program and the tree command found by name and converting; removed,
# nothing left of it and PATH as it was. Then the same over an earlier version, which it
# replaces, its folder once on PATH.
# Usage: tests/msi_check.sh MSI
set -euo pipefail
msi=$(cd "$(dirname "$1")" && pwd)/${1##*/}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all
trap 'wineserver -k 2> /dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "msi check: $*" >&2; exit 1; }
folder="$WINEPREFIX/drive_c/Program Files/cp866to1251"
# Each console is a new one: the environment is read from the registry when Wine starts.
new_console() { wineserver -k 2> /dev/null || true; wineserver -w; wine cmd /c "$@" 2>&1 | tr -d '\r'; }
# Wine 8 leaves the separator before each part it takes out of PATH, where Windows takes both,
# so empty entries, which Windows skips, are dropped before comparing.
user_path() {
  wine reg query 'HKCU\Environment' /v PATH 2>&1 | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p' | sed 's/;;*/;/g; s/;$//'
}

products() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>&1 | tr -d '\r' | grep -c '\\{' || true; }
install() { # MSI...
  for package in "$@"; do
    wine msiexec /i "$package" /qn > "$scratch/install.log" 2>&1 || fail "msiexec /i ${package##*/} failed: $(cat "$scratch/install.log")"
  done
  local installed
  [ -d "$folder" ] || fail "nothing is installed in Program Files\\cp866to1251"
  installed=$(cd "$folder" && ls | tr '\n' ' ')
  [ "$installed" = "LICENSE.txt README.ru.txt README.txt cp866to1251-tree.bat cp866to1251.exe " ] ||
    fail "Program Files\\cp866to1251 holds: $installed"
  [ "$(products)" -eq 1 ] || fail "$(products) products are installed"
  [ "$(user_path)" = 'C:\Tools;C:\Program Files\cp866to1251\' ] || fail "the user's PATH is now: $(user_path)"
}
remove() {
  wine msiexec /x "$msi" /qn > "$scratch/remove.log" 2>&1 || fail "msiexec /x failed: $(cat "$scratch/remove.log")"
  [ ! -e "$folder" ] || fail "removing it left Program Files\\cp866to1251: $(ls "$folder")"
  [ "$(products)" -eq 0 ] || fail "after removal $(products) products are still installed"
  [ "$(user_path)" = 'C:\Tools' ] || fail "after removal the user's PATH is: $(user_path)"
}

wineboot -i > /dev/null 2>&1
wine reg add 'HKCU\Environment' /v PATH /t REG_SZ /d 'C:\Tools' /f > /dev/null 2>&1
install "$msi"
cp "$root/examples/report.866" "$WINEPREFIX/drive_c/ОТЧЁТ.TXT"
mkdir -p "$WINEPREFIX/drive_c/in/ПАПКА"
cp "$root/examples/report.866" "$WINEPREFIX/drive_c/in/ПАПКА/ПИСЬМО.TXT"
output=$(new_console 'for %I in (cp866to1251.exe) do @echo [%~$PATH:I]& cd /d C:\ && cp866to1251 ОТЧЁТ.TXT ОТЧЁТ-1251.TXT && cp866to1251-tree C:\in C:\out')
[ "$output" = '[C:\Program Files\cp866to1251\cp866to1251.exe]' ] ||
  fail "a new console finds on PATH, or the program and the tree command by name print: $output"
cmp "$WINEPREFIX/drive_c/ОТЧЁТ-1251.TXT" "$root/examples/report.1251" || fail "the installed program: wrong bytes"
cmp "$WINEPREFIX/drive_c/out/ПАПКА/ПИСЬМО.TXT" "$root/examples/report.1251" || fail "the installed tree command: wrong bytes"
remove

# Over an earlier version, 0.9.0 (the same files), which it replaces, its folder once on PATH.
msiextract -C "$scratch/earlier" "$msi" > /dev/null
"$root/release/make_msi.sh" "$scratch/earlier/cp866to1251" "$scratch/earlier.msi" 0.9.0
install "$scratch/earlier.msi" "$msi"
remove
