#!/usr/bin/env bash
# What a user and a packager get from a built tree: an install into a prefix and through
# DESTDIR, a manual page that lints clean, a library another CMake project can use, and a
# Debian package whose program converts the sample exactly.
# Usage: tests/install_check.sh [BUILD_DIR], after `cmake --workflow --preset package`.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sample=$root/examples/report.866
expected=$root/examples/report.1251
fail() { echo "install check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
for file in bin/cp866to1251 share/man/man1/cp866to1251.1.gz share/doc/cp866to1251/README.md \
            share/doc/cp866to1251/LICENSE include/cp866to1251/translation.hpp; do
  [ -e "$scratch/prefix/$file" ] || fail "the install lacks $file"
done
"$scratch/prefix/bin/cp866to1251" "$sample" | cmp - "$expected" || fail "installed program: wrong bytes"

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr/local > /dev/null
[ -x "$scratch/stage/usr/local/bin/cp866to1251" ] || fail "DESTDIR was not honoured"

zcat "$scratch/prefix/share/man/man1/cp866to1251.1.gz" > "$scratch/cp866to1251.1"
mandoc -Tlint "$scratch/cp866to1251.1" || fail "mandoc -Tlint found problems"
warnings=$(groff -man -ww -z "$scratch/cp866to1251.1" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
version=$(sed -n 's/^project(cp866to1251 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
grep -q "cp866to1251 $version" "$scratch/cp866to1251.1" || fail "the manual page does not show version $version"

cmake -S "$root/tests/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" > /dev/null
cmake --build "$scratch/consumer" > /dev/null
"$scratch/consumer/consumer" || fail "the consumer project got wrong bytes"

package=$(ls "$build"/packages/cp866to1251_"$version"_*.deb)
dpkg-deb -f "$package" Depends | grep -q libc6 || fail "the package has no shared-library dependencies"
dpkg-deb -x "$package" "$scratch/root"
[ -f "$scratch/root/usr/share/man/man1/cp866to1251.1.gz" ] || fail "the package lacks the compressed manual page"
"$scratch/root/usr/bin/cp866to1251" "$sample" "$scratch/from-package" && cmp "$scratch/from-package" "$expected" \
  || fail "packaged program: wrong bytes"
echo "install check: passed ($package)"
