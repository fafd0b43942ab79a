#!/usr/bin/env bash
# Builds what a release publishes into dist/: the static Linux programs for x86_64 and aarch64,
# the Windows program, the page, the Debian packages for amd64 and arm64, and SHA256SUMS. A
# release is a commit, so a work tree with changes or stray files is refused; the commit's time
# stamps every archive and package, so the same commit gives the same bytes whoever builds it.
# Usage: release/make_release.sh [DIST_DIR]   (default: dist/ in the work tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dist=$(mkdir -p "${1:-dist}" && cd "${1:-dist}" && pwd)
fail() { echo "make_release: $*" >&2; exit 1; }

[ -z "$(git status --porcelain)" ] || fail "the work tree has changes or untracked files; commit them first"
version=$(sed -n 's/^project(cp866to1251 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
label=$version
git rev-parse -q --verify "refs/tags/v$version^{commit}" > /dev/null &&
  [ "$(git rev-parse "v$version^{commit}")" = "$(git rev-parse HEAD)" ] ||
  label=$version-g$(git rev-parse --short=10 HEAD)
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export TZ=UTC LC_ALL=C
# The packer takes some file modes from the disk (a .deb's own members), so they are set here
# rather than left to the caller's umask.
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "${dist:?}"/*
build() { # PRESET: the program alone, in a scratch folder
  cmake --preset "$1" -B "$work/$1" -DBUILD_TESTING=OFF -DCP866TO1251_BENCHMARKS=OFF > "$work/$1.log" ||
    { cat "$work/$1.log" >&2; fail "configuring $1 failed"; }
  cmake --build "$work/$1" -j 2 >> "$work/$1.log" || { cat "$work/$1.log" >&2; fail "building $1 failed"; }
}

for target in x86_64 aarch64; do
  build "static-$target"
  folder=$work/cp866to1251-$label-$target-linux
  mkdir "$folder"
  cp "$work/static-$target/cp866to1251" "$work/static-$target/cp866to1251.1" README.md LICENSE "$folder/"
  release/make_archive.py "$folder" "$dist/${folder##*/}.tar.gz"
done

build windows
folder=$work/cp866to1251-$label-x86_64-windows
mkdir "$folder"
cp "$work/windows/cp866to1251.exe" "$folder/"
for text in README.md LICENSE; do
  sed 's/\r*$/\r/' "$text" > "$folder/${text%.md}.txt"
done
release/make_archive.py "$folder" "$dist/${folder##*/}.zip"

build page
folder=$work/cp866to1251-$label-page
cp -r "$work/page/page/site" "$folder"
release/make_archive.py "$folder" "$dist/${folder##*/}.zip"

# The program and development packages, amd64 natively and arm64 with the cross compiler.
for preset in default aarch64; do
  build $preset
  (cd "$work/$preset" && cpack -G DEB -B "$work/packages-$preset" > "$work/packages-$preset.log") ||
    { cat "$work/packages-$preset.log" >&2; fail "packaging $preset failed"; }
  for package in "$work/packages-$preset"/*.deb; do
    name=${package##*/}
    cp "$package" "$dist/${name/_${version}_/_${label}_}"
  done
done

(cd "$dist" && sha256sum -- *.tar.gz *.zip *.deb > SHA256SUMS)
echo "make_release: dist/ holds release $label:"
(cd "$dist" && ls -l)
