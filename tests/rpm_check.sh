#!/usr/bin/env bash
# What a Fedora, RHEL or openSUSE user gets from the RPM packages: named as rpmbuild names them,
# clean by rpmlint with the project's rpmlintrc, owning no folder of the system's, needing no
# newer glibc than the READMEs say, and, installed with rpm into a scratch root, the program and
# the tree command converting exactly, the manual pages in both languages, and the library
# found by pkg-config and by CMake; then removed whole. With a second folder, the aarch64
# packages are checked too, under qemu-user.
# Usage: tests/rpm_check.sh [BUILD_DIR [AARCH64_BUILD_DIR]], after `cmake --workflow --preset rpm`
# (and `cmake --workflow --preset rpm-aarch64`).
set -euo pipefail
build=$(cd "${1:-build-rpm}" && pwd)
aarch64_build=${2:+$(cd "$2" && pwd)}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sample=$root/examples/report.866
expected=$root/examples/report.1251
fail() { echo "rpm check: $*" >&2; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION \(.*\))$/\1/p' "$build/CPackConfig.cmake" | tr -d '"')
# A snapshot's build writes its own, with the snapshot's entry on top.
changelog=$root/CHANGELOG
[ ! -f "$build/CHANGELOG" ] || changelog=$build/CHANGELOG

example=$scratch/example.cpp
awk '$0 == "<!-- tests/install_check.sh builds this as to1251.cpp -->" { found = 1; next }
     found && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$root/docs/library.md" > "$example"

check_packages() { # BUILD_DIR ARCHITECTURE COMPILER [EMULATOR...]
  local packages=$1/packages architecture=$2 compiler=$3
  shift 3
  local program_package=$packages/cp866to1251-$version-1.$architecture.rpm
  local library_package=$packages/cp866to1251-devel-$version-1.$architecture.rpm
  [ -f "$program_package" ] && [ -f "$library_package" ] || fail "no $architecture packages named as rpmbuild names them in $packages"
  local lint
  lint=$(rpmlint -c "$root/release/rpmlint.toml" -r "$root/release/rpmlintrc" "$program_package" "$library_package" 2>&1) ||
    fail "rpmlint finds fault with the $architecture packages: $lint"
  echo "$lint" | grep -q " 0 errors, 0 warnings, 0 badness;" || fail "rpmlint warns of the $architecture packages: $lint"
  local listed
  listed=$(rpm -qpl "$program_package" | tr '\n' ' ')
  [ "$listed" = "/usr/bin/cp866to1251 /usr/bin/cp866to1251-tree /usr/share/doc/cp866to1251 /usr/share/doc/cp866to1251/README.md /usr/share/doc/cp866to1251/README.ru.md /usr/share/licenses/cp866to1251 /usr/share/licenses/cp866to1251/LICENSE /usr/share/man/man1/cp866to1251-tree.1.gz /usr/share/man/man1/cp866to1251.1.gz /usr/share/man/ru/man1/cp866to1251-tree.1.gz /usr/share/man/ru/man1/cp866to1251.1.gz " ] ||
    fail "the $architecture program package holds: $listed"
  listed=$(rpm -qpl "$library_package" | tr '\n' ' ')
  [ "$listed" = "/usr/include/cp866to1251 /usr/include/cp866to1251/translation.hpp /usr/lib64/cmake/cp866to1251 /usr/lib64/cmake/cp866to1251/cp866to1251-config-version.cmake /usr/lib64/cmake/cp866to1251/cp866to1251-config.cmake /usr/lib64/cmake/cp866to1251/cp866to1251-targets-release.cmake /usr/lib64/cmake/cp866to1251/cp866to1251-targets.cmake /usr/lib64/libcp866to1251-translation.a /usr/lib64/pkgconfig/cp866to1251.pc /usr/share/doc/cp866to1251-devel /usr/share/doc/cp866to1251-devel/library.md /usr/share/licenses/cp866to1251-devel /usr/share/licenses/cp866to1251-devel/LICENSE " ] ||
    fail "the $architecture library package holds: $listed"
  # The changelog's entries, item by item, as CHANGELOG (and a snapshot's entry) gives them.
  for package in "$program_package" "$library_package"; do
    diff <(sed -n 's/^  \* //p; s/^    //p' "$changelog") <(rpm -qp --changelog "$package" | sed -n 's/^- //p; s/^  //p') > /dev/null ||
      fail "${package##*/}'s changelog is not CHANGELOG's"
    [ "$(rpm -qp --changelog "$package" | grep -c '^\* ')" -eq "$(grep -c '^cp866to1251 (' "$changelog")" ] ||
      fail "${package##*/}'s changelog has not one entry for each of CHANGELOG's"
  done
  # The system's folders (/usr/bin, the manual's, pkgconfig's) belong to its own packages.
  local folders
  folders=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILENAMES}\n]' "$program_package" "$library_package" |
    sed -n 's/^d[^ ]* //p' | grep -v '/cp866to1251[^/]*$' || true)
  [ -z "$folders" ] || fail "the $architecture packages own the system's folders: $folders"
  # "Get it" names the oldest systems the package installs on by this version.
  local glibc
  glibc=$(rpm -qpR "$program_package" | sed -n 's/^libc\.so\.6(GLIBC_\([0-9.]*\))(64bit)$/\1/p' | sort -V | tail -n 1)
  [ -n "$glibc" ] || fail "the $architecture program needs no versioned glibc, as rpmbuild found"
  for readme in README.md README.ru.md; do
    grep -A1 '^- \*\*Fedora' "$root/$readme" | grep -q "glibc $glibc " ||
      fail "$readme does not say the RPM package needs glibc $glibc"
  done

  local system=$scratch/root-$architecture
  rpm --root "$system" --nodeps --ignorearch -i "$program_package" "$library_package" 2> "$scratch/rpm.log" ||
    fail "rpm cannot install the $architecture packages: $(cat "$scratch/rpm.log")"
  for manual in man1/cp866to1251 ru/man1/cp866to1251 man1/cp866to1251-tree ru/man1/cp866to1251-tree; do
    zcat "$system/usr/share/man/$manual.1.gz" | grep -q '^\.TH ' || fail "the $architecture package lacks the $manual page"
  done
  [ "$(rpm --root "$system" -qL cp866to1251)" = /usr/share/licenses/cp866to1251/LICENSE ] ||
    fail "the $architecture program package's licence is not where rpm -qL finds it"
  hardening-check --nofortify --nocfprotection "$system/usr/bin/cp866to1251" > /dev/null 2>&1 ||
    fail "the $architecture program is not hardened: $(hardening-check "$system/usr/bin/cp866to1251")"
  "$@" "$system/usr/bin/cp866to1251" "$sample" | cmp - "$expected" || fail "the $architecture packaged program: wrong bytes"
  # The tree command runs the program beside it, the emulator's wrapper standing in for it on
  # another architecture.
  local bin=$system/usr/bin
  if [ $# -gt 0 ]; then
    bin=$scratch/bin-$architecture
    mkdir "$bin"
    cp "$system/usr/bin/cp866to1251-tree" "$bin/"
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$*" "$system/usr/bin/cp866to1251" > "$bin/cp866to1251"
    chmod +x "$bin/cp866to1251"
  fi
  mkdir -p "$scratch/tree-$architecture/in/ПАПКА"
  cp "$sample" "$scratch/tree-$architecture/in/ПАПКА/ОТЧЁТ.TXT"
  PATH=$bin:$PATH cp866to1251-tree "$scratch/tree-$architecture/in" "$scratch/tree-$architecture/out" ||
    fail "the $architecture tree command failed"
  cmp "$scratch/tree-$architecture/out/ПАПКА/ОТЧЁТ.TXT" "$expected" || fail "the $architecture tree command: wrong bytes"

  local flags
  flags=$(PKG_CONFIG_SYSROOT_DIR=$system PKG_CONFIG_LIBDIR=$system/usr/lib64/pkgconfig pkg-config --cflags --libs cp866to1251) ||
    fail "pkg-config does not find the $architecture library"
  # shellcheck disable=SC2086 # the flags are words
  $compiler -std=c++20 -o "$scratch/consumer-$architecture" "$example" $flags ||
    fail "a plain $compiler line cannot build against the $architecture library"
  "$@" "$scratch/consumer-$architecture" < "$sample" | cmp - "$expected" ||
    fail "a program built against the $architecture library got wrong bytes"
  [ -f "$system/usr/lib64/cmake/cp866to1251/cp866to1251-config.cmake" ] || fail "the $architecture library has no CMake package"

  rpm --root "$system" --nodeps -e cp866to1251 cp866to1251-devel 2> "$scratch/rpm.log" ||
    fail "rpm cannot remove the $architecture packages: $(cat "$scratch/rpm.log")"
  local left
  left=$(cd "$system" && find usr -type f)
  [ -z "$left" ] || fail "removing the $architecture packages left: $left"
}
check_packages "$build" x86_64 g++
if [ -n "$aarch64_build" ]; then
  check_packages "$aarch64_build" aarch64 aarch64-linux-gnu-g++ qemu-aarch64 -L /usr/aarch64-linux-gnu
fi
