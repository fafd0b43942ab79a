#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from its committed seeds; new inputs it finds go to
# a scratch folder, not into the seeds, and an input that crashes a target goes to
# BUILD_DIR/fuzz-crashes, which a failed run names. Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS_EACH]
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
crashes=$(cd "$build" && pwd)/fuzz-crashes
mkdir -p "$crashes"
for target in kernel_fuzz copy_loop_fuzz; do
  mkdir -p "$scratch/$target"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "$scratch/$target" "$here/seeds/$target" ||
    { echo "run.sh: $target failed; its input is in $crashes" >&2; exit 1; }
done
