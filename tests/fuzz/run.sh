#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its committed seeds; new inputs it finds go to
# a scratch folder, not into the seeds. Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS_EACH]
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in kernel_fuzz copy_loop_fuzz; do
  mkdir -p "$scratch/$target"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    "$scratch/$target" "$here/seeds/$target"
done
