#!/usr/bin/env bash
# A user's build from source, with only a compiler and CMake: the test tools are hidden from
# configure, which must still build and install the program and say in one line what it skips.
# The presets, which CI tests through, must refuse to go on without them.
# Usage: tests/plain_build_check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "plain build check: $*" >&2; exit 1; }
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON)

cmake -S "$root" -B "$scratch/build" "${hidden[@]}" > "$scratch/configure.log" || fail "configure failed"
skipped=$(grep -c "^-- Not built: the tests (no Python 3, GoogleTest), the benchmarks" "$scratch/configure.log") \
  || fail "configure did not say what it skips"
[ "$skipped" -eq 1 ] || fail "configure said more than one line about what it skips"
cmake --build "$scratch/build" -j 2 > /dev/null || fail "the build failed"
cmake --install "$scratch/build" --prefix "$scratch/prefix" > /dev/null || fail "the install failed"
"$scratch/prefix/bin/cp866to1251" "$root/examples/report.866" | cmp - "$root/examples/report.1251" \
  || fail "the installed program gave wrong bytes"

# With every tool at hand, the benchmarks are still not part of a user's build.
cmake -S "$root" -B "$scratch/everything" > "$scratch/everything.log" || fail "configure with the tools failed"
grep -q "^-- Not built: the benchmarks (not asked for" "$scratch/everything.log" \
  || fail "configure did not say that it skips the benchmarks"
[ ! -e "$scratch/everything/bench" ] || fail "a plain build builds the benchmarks"

if cmake -S "$root" --preset default -B "$scratch/preset" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     > "$scratch/preset.log" 2>&1; then
  fail "the test preset configured without GoogleTest"
fi
grep -q "The tests need GoogleTest" "$scratch/preset.log" || fail "the test preset did not name what is missing"
echo "plain build check: passed"
