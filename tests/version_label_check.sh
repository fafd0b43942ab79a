#!/usr/bin/env bash
# The labels of release/version_label.sh in a scratch history, put in order by dpkg and by rpm:
# snapshots sort after every earlier commit's, the same day too, below their release before its
# tag and above it after, and the tagged commit is the plain version.
# Usage: tests/version_label_check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "version label check: $*" >&2; exit 1; }

cd "$scratch"
git init -q
mkdir release
cp "$root/release/version_label.sh" release/
commit() { # VERSION DATE: a commit of that project() version, on that day
  echo "project(cp866to1251 VERSION $1 LANGUAGES CXX" > CMakeLists.txt
  git add -A
  GIT_COMMITTER_DATE="$2" GIT_AUTHOR_DATE="$2" git -c user.name=check -c user.email=check@example.org \
    commit -q --allow-empty -m "$1 on $2"
  release/version_label.sh
}
labels=(
  "$(commit 1.0.0 '2026-12-20T10:00:00Z')"
  "$(commit 1.0.0 '2026-12-21T09:00:00Z')"
  "$(commit 1.0.0 '2026-12-21T09:00:00Z')"  # the same second: only the count tells them apart
)
git tag v1.0.0
labels+=("$(release/version_label.sh)")
labels+=("$(commit 1.0.0 '2026-12-21T23:30:00-05:00')")  # already the next day in UTC
labels+=("$(commit 1.0.0 '2026-12-22T08:00:00Z')")
labels+=("$(commit 1.1.0 '2026-12-22T08:00:00Z')")

[ "${labels[3]}" = 1.0.0 ] || fail "the tagged commit is ${labels[3]}, not 1.0.0"
[[ ${labels[0]} =~ ^1\.0\.0~git20261220\.1\.[0-9a-f]{10}$ ]] || fail "unexpected label ${labels[0]}"
[[ ${labels[4]} =~ ^1\.0\.0\+git20261222\.4\.[0-9a-f]{10}$ ]] || fail "unexpected label ${labels[4]}"
[[ ${labels[6]} =~ ^1\.1\.0~git20261222\.6\.[0-9a-f]{10}$ ]] || fail "unexpected label ${labels[6]}"
for ((i = 1; i < ${#labels[@]}; i++)); do
  dpkg --compare-versions "${labels[i - 1]}" lt "${labels[i]}" ||
    fail "${labels[i - 1]} does not sort before ${labels[i]}"
done
dpkg --compare-versions "${labels[2]}" lt 1.0.0 || fail "a snapshot before the tag sorts after the release"
dpkg --compare-versions "${labels[4]}" gt 1.0.0 || fail "a snapshot after the tag sorts before the release"
# RPM's ordering, by which dnf and zypper upgrade, agrees.
rpm_order() { rpm --eval "%{lua: print(rpm.vercmp('$1', '$2'))}"; }
for ((i = 1; i < ${#labels[@]}; i++)); do
  [ "$(rpm_order "${labels[i - 1]}" "${labels[i]}")" = -1 ] || fail "${labels[i - 1]} does not sort before ${labels[i]} for rpm"
done
[ "$(rpm_order "${labels[2]}" 1.0.0)" = -1 ] || fail "a snapshot before the tag sorts after the release for rpm"
[ "$(rpm_order "${labels[4]}" 1.0.0)" = 1 ] || fail "a snapshot after the tag sorts before the release for rpm"

# The day is the commit's in UTC whatever the caller's zone: 2026-12-22T08:00Z is still the 21st
# at UTC-10 and already the 22nd at UTC+14.
for zone in Pacific/Honolulu Pacific/Kiritimati; do
  [ "$(TZ=$zone release/version_label.sh)" = "${labels[6]}" ] || fail "under TZ=$zone the label is $(TZ=$zone release/version_label.sh)"
done
# An annotated tag, as git tag -a or -s makes, counts as a lightweight one does.
git tag -d v1.0.0 > /dev/null
tagged=$(git rev-list -n 1 HEAD~3)
git -c user.name=check -c user.email=check@example.org tag -a v1.0.0 -m "1.0.0" "$tagged"
git checkout -q "$tagged"
[ "$(release/version_label.sh)" = 1.0.0 ] || fail "the commit of an annotated tag is $(release/version_label.sh), not 1.0.0"
git checkout -q -
[ "$(git rev-parse HEAD)" != "$tagged" ] || fail "the scratch history lost its place"
git checkout -q HEAD~1
[[ $(release/version_label.sh) =~ ^1\.0\.0\+git20261222\.5\.[0-9a-f]{10}$ ]] ||
  fail "after an annotated tag the label is $(release/version_label.sh)"
echo "version label check: passed, ${#labels[@]} labels in order"
