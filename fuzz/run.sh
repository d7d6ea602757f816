#!/usr/bin/env bash
# run.sh BUILD_DIR SECONDS: runs every fuzz target built in BUILD_DIR for SECONDS
# on a copy of its seeds, one after the other. New inputs stay in the copy; a
# finding is kept in BUILD_DIR/findings/<target>/ and fails the run.
set -euo pipefail

build=$(cd "${1:?usage: run.sh BUILD_DIR SECONDS}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
while read -r name; do
  [ -n "$name" ] || continue
  mkdir -p "$work/$name" "$build/findings/$name"
  if [ -d "$here/corpus/$name" ]; then
    cp -R "$here/corpus/$name/." "$work/$name/"
  fi
  log="$build/fuzz_$name.log"
  if "$build/fuzz_$name" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$name/" "$work/$name" >"$log" 2>&1; then
    # The last status line: executions, coverage (cov, ft) and corpus size.
    echo "fuzz_$name: $(grep -E '^#[0-9]+' "$log" | tail -n 1)"
  else
    echo "fuzz_$name: FAILED, see $log and $build/findings/$name/"
    tail -n 40 "$log"
    failed+=("$name")
  fi
done <"$build/targets.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
