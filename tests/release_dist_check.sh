#!/usr/bin/env bash
# release/make_release.sh DIST deletes nothing it did not make: a DIST that holds anything but
# an earlier release's files is refused before anything is built, and every file in it keeps
# its bytes. (tests/reproducible_release_check.sh makes real releases, one of them over an
# earlier one.)
# Usage: tests/release_dist_check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "release dist check: $*" >&2; exit 1; }

check_refused() { # DIST WHAT: the release refuses DIST, naming WHAT, and leaves it as it was
  local dist=$1 what=$2 before after
  before=$(cd "$dist" && find . -exec ls -ld --time-style=full-iso {} + | sort; find . -type f -exec sha256sum {} + | sort)
  if "$root/release/make_release.sh" "$dist" > "$scratch/out" 2> "$scratch/err"; then
    fail "a release into a folder holding $what went ahead"
  fi
  grep -qF "$what" "$scratch/err" || fail "the refusal does not name $what: $(cat "$scratch/err")"
  after=$(cd "$dist" && find . -exec ls -ld --time-style=full-iso {} + | sort; find . -type f -exec sha256sum {} + | sort)
  [ "$before" = "$after" ] || fail "the refused folder holding $what was changed"
}

# A downloads folder: an unrelated file among an earlier release's.
downloads="$scratch/Загрузки"
mkdir "$downloads"
printf 'Глава 1\r\n' > "$downloads/мой диплом.doc"
printf 'old\n' > "$downloads/cp866to1251-0.9.0-page.zip"
printf 'old\n' > "$downloads/SHA256SUMS"
check_refused "$downloads" "мой диплом.doc"

# A file of the user's named like a release's, but not one.
mkdir "$scratch/near"
printf 'old\n' > "$scratch/near/cp866to1251-0.9.0-page.zip"
printf 'notes\n' > "$scratch/near/cp866to1251-notes.zip"
check_refused "$scratch/near" "cp866to1251-notes.zip"
# A DIST named relative to the folder the release is started from is that folder's.
mkdir -p "$scratch/elsewhere/отчёты"
printf 'Глава 1\r\n' > "$scratch/elsewhere/отчёты/мой диплом.doc"
(cd "$scratch/elsewhere" && check_refused отчёты "мой диплом.doc")
grep -qF "$scratch/elsewhere/отчёты holds" "$scratch/err" || fail "a relative DIST was not taken from the folder the release started in"
[ ! -e "$root/отчёты" ] || fail "a relative DIST was made in the work tree"

# Names a release writes, but not as files of its own.
mkdir -p "$scratch/links" "$scratch/folders/SHA256SUMS"
ln -s "$downloads/мой диплом.doc" "$scratch/links/cp866to1251_0.9.0_amd64.deb"
check_refused "$scratch/links" "cp866to1251_0.9.0_amd64.deb"
check_refused "$scratch/folders" "SHA256SUMS"
# A hidden file is a file too.
mkdir "$scratch/hidden"
touch "$scratch/hidden/.notes"
check_refused "$scratch/hidden" ".notes"
# Not a folder at all.
check_refused_file() {
  printf 'x' > "$scratch/file"
  if "$root/release/make_release.sh" "$scratch/file" 2> "$scratch/err"; then fail "a file taken for DIST"; fi
  [ "$(cat "$scratch/file")" = x ] || fail "the file given as DIST was changed"
}
check_refused_file
echo "release dist check: passed"
