#!/usr/bin/env bash
# A manual page shows its version whole at 80 columns: the footer's first field is the label,
# not cut and not run into the date.
# Usage: tests/manual_label_check.sh PAGE LABEL
set -euo pipefail
page=$1 label=$2
footer=$(groff -man -Tutf8 -K utf8 -rLL=80n -P-c "$page" 2>/dev/null | sed '/^[[:space:]]*$/d' | tail -n 1)
read -r first rest <<< "$footer"
if [ "$first" != "$label" ]; then
  echo "manual label check: $page: the footer reads \"$footer\", not $label first" >&2
  exit 1
fi
