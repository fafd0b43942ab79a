#!/usr/bin/env bash
# What a user and a packager get from a built tree: an install into a prefix and through
# DESTDIR, manual pages in English and Russian that lint clean and show the version whole, a
# library that another CMake project and a program's static constructor can use, and the Debian
# packages: lintian-clean, hardened, the program converting the sample exactly, the development
# package usable by CMake and by a plain compiler line through pkg-config. With a second
# folder, the arm64 packages of the aarch64 preset are checked too, under qemu-user.
# Usage: tests/install_check.sh [BUILD_DIR [ARM64_BUILD_DIR]], after
# `cmake --workflow --preset package` (and `cmake --workflow --preset package-arm64`).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
arm64_build=${2:+$(cd "$2" && pwd)}
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sample=$root/examples/report.866
expected=$root/examples/report.1251
fail() { echo "install check: $*" >&2; exit 1; }

# The library guide's example program and its CMakeLists.txt, exactly as a reader copies them.
example=$scratch/example
mkdir "$example"
for file in to1251.cpp CMakeLists.txt; do
  awk -v marker="<!-- tests/install_check.sh builds this as $file -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$root/docs/library.md" > "$example/$file"
  [ -s "$example/$file" ] || fail "docs/library.md shows no $file"
done
run_example() { # PROGRAM [EMULATOR...]: the example converts the sample exactly
  local program=$1
  shift
  "$@" "$program" < "$sample" | cmp - "$expected" || fail "the library guide's example ($program) got wrong bytes"
}

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
for file in bin/cp866to1251 bin/cp866to1251-tree share/man/man1/cp866to1251.1.gz share/man/ru/man1/cp866to1251.1.gz \
            share/man/man1/cp866to1251-tree.1.gz share/man/ru/man1/cp866to1251-tree.1.gz share/doc/cp866to1251/README.md share/doc/cp866to1251/README.ru.md share/doc/cp866to1251/LICENSE \
            include/cp866to1251/translation.hpp; do
  [ -e "$scratch/prefix/$file" ] || fail "the install lacks $file"
done
"$scratch/prefix/bin/cp866to1251" "$sample" | cmp - "$expected" || fail "installed program: wrong bytes"
# The tree command, run by its name from PATH, finds the program beside it there.
mkdir -p "$scratch/tree/in/ПАПКА"
cp "$sample" "$scratch/tree/in/ПАПКА/ОТЧЁТ.TXT"
PATH=$scratch/prefix/bin:$PATH cp866to1251-tree "$scratch/tree/in" "$scratch/tree/out" ||
  fail "the installed tree command failed"
cmp "$scratch/tree/out/ПАПКА/ОТЧЁТ.TXT" "$expected" || fail "the installed tree command: wrong bytes"

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr/local > /dev/null
[ -x "$scratch/stage/usr/local/bin/cp866to1251" ] || fail "DESTDIR was not honoured"

version=$(sed -n 's/^project(cp866to1251 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for manual in man1/cp866to1251 ru/man1/cp866to1251 man1/cp866to1251-tree ru/man1/cp866to1251-tree; do
  page=$scratch/$(echo "$manual" | tr / -).1
  zcat "$scratch/prefix/share/man/$manual.1.gz" > "$page"
  # mandoc measures the Russian name line with each letter as its 7-character escape, so a
  # line of 40 letters is "longer than 80 bytes"; that style note aside, both lint clean.
  mandoc -Tlint -W "$(case $manual in man1/*) echo style ;; *) echo warning ;; esac)" "$page" ||
    fail "mandoc -Tlint found problems in $manual"
  warnings=$(groff -man -ww -z -K utf8 -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns of $manual: $warnings"
  "$root/tests/manual_label_check.sh" "$page" "$version" || fail "the $manual page does not show $version whole"
done

# A consumer whose static constructor translates, linked after the installed static library.
consumer_flags=$(PKG_CONFIG_PATH=$(dirname "$(find "$scratch/prefix" -name cp866to1251.pc)") pkg-config --cflags --libs cp866to1251)
# shellcheck disable=SC2086 # the flags are words
g++ -std=c++17 -o "$scratch/static-constructor-consumer" "$root/tests/static_constructor_consumer.cpp" $consumer_flags
"$scratch/static-constructor-consumer" || fail "a static constructor that translates got wrong bytes (status $?)"

cmake -S "$example" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
run_example "$scratch/consumer/to1251"

# The packages of one architecture, taken apart into a scratch root as a packager would:
# nothing is installed on this machine.
check_packages() {
  local packages=$1 architecture=$2 triplet=$3 compiler=$4 emulator=$5
  local program_package=$packages/cp866to1251_${version}_$architecture.deb
  local library_package=$packages/libcp866to1251-dev_${version}_$architecture.deb
  local unpacked=$scratch/root-$architecture
  [ -f "$program_package" ] && [ -f "$library_package" ] || fail "no $architecture packages in $packages"
  lintian --fail-on error,warning --pedantic "$program_package" "$library_package" \
    || fail "lintian finds fault with the $architecture packages"
  local glibc
  glibc=$(dpkg-deb -f "$program_package" Depends | sed -n 's/^libc6 (>= \([0-9.]*\))$/\1/p')
  [ -n "$glibc" ] || fail "the $architecture program does not depend on libc6 alone, as found by dpkg-shlibdeps"
  # "Get it" names the oldest systems the package installs on by this version.
  for readme in README.md README.ru.md; do
    grep -q "glibc $glibc " "$root/$readme" || fail "$readme does not say the package needs glibc $glibc"
  done
  dpkg-deb -x "$program_package" "$unpacked"
  dpkg-deb -x "$library_package" "$unpacked"
  for manual in man1/cp866to1251 ru/man1/cp866to1251 man1/cp866to1251-tree ru/man1/cp866to1251-tree; do
    [ -f "$unpacked/usr/share/man/$manual.1.gz" ] || fail "the $architecture package lacks the compressed $manual page"
  done
  [ -x "$unpacked/usr/bin/cp866to1251-tree" ] || fail "the $architecture package lacks the tree command"
  hardening-check --nofortify --nocfprotection "$unpacked/usr/bin/cp866to1251" > /dev/null 2>&1 \
    || fail "the $architecture program is not hardened: $(hardening-check "$unpacked/usr/bin/cp866to1251")"
  $emulator "$unpacked/usr/bin/cp866to1251" "$sample" "$scratch/from-package" && cmp "$scratch/from-package" "$expected" \
    || fail "the $architecture packaged program: wrong bytes"

  [ -f "$unpacked/usr/lib/$triplet/libcp866to1251-translation.a" ] || fail "the library is not under lib/$triplet"
  local flags
  flags=$(PKG_CONFIG_SYSROOT_DIR=$unpacked PKG_CONFIG_LIBDIR=$unpacked/usr/lib/$triplet/pkgconfig \
    pkg-config --cflags --libs cp866to1251) || fail "pkg-config does not find the $architecture library"
  # shellcheck disable=SC2086 # the flags are words
  $compiler -std=c++20 -o "$scratch/pkg-config-consumer-$architecture" "$example/to1251.cpp" $flags \
    || fail "a plain $compiler line cannot build against the $architecture library"
  # shellcheck disable=SC2086 # the emulator's command is words
  run_example "$scratch/pkg-config-consumer-$architecture" $emulator
}
check_packages "$build/packages" amd64 x86_64-linux-gnu g++ ""
cmake -S "$example" -B "$scratch/package-consumer" -DCMAKE_PREFIX_PATH="$scratch/root-amd64/usr" > /dev/null
cmake --build "$scratch/package-consumer" > /dev/null
run_example "$scratch/package-consumer/to1251"
if [ -n "$arm64_build" ]; then
  check_packages "$arm64_build/packages" arm64 aarch64-linux-gnu aarch64-linux-gnu-g++ "qemu-aarch64 -L /usr/aarch64-linux-gnu"
fi
echo "install check: passed"
