#!/usr/bin/env bash
# Prints the version that names the current commit's artifacts, inside and in their file names.
# The tagged commit vVERSION is VERSION itself. Any other commit is a snapshot that Debian's
# ordering puts after every earlier commit's, the same day too, and on the right side of its
# release: VERSION~gitDATE.N.HASH before the tag (so below VERSION), VERSION+gitDATE.N.HASH after
# it, where DATE is the commit's day in UTC and N the number of commits up to it.
# Usage: release/version_label.sh   (in the work tree)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(cp866to1251 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "version_label: no version in CMakeLists.txt" >&2; exit 1; }
tag=refs/tags/v$version
if git rev-parse -q --verify "$tag^{commit}" > /dev/null; then
  if [ "$(git rev-parse "$tag^{commit}")" = "$(git rev-parse HEAD)" ]; then
    echo "$version"
    exit 0
  fi
  git merge-base --is-ancestor "$tag" HEAD && separator=+ || separator="~"
else
  separator="~"
fi
day=$(TZ=UTC git log -1 --format=%cd --date=format-local:%Y%m%d)
echo "$version${separator}git$day.$(git rev-list --count HEAD).$(git rev-parse --short=10 HEAD)"
