#!/usr/bin/env bash
# Runs one libFuzzer harness of the fuzz build for a bounded time, from its first inputs, and
# prints what it reached: executions per second and coverage.
#   run_fuzzer.sh FUZZ_BUILD HARNESS SECONDS
# An input that makes it fail is kept in FUZZ_BUILD/fuzz_findings/HARNESS/ to replay:
#   FUZZ_BUILD/tests/fuzz/fuzz_HARNESS FILE
set -euo pipefail
build=$1
harness=$2
seconds=$3
corpus=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$corpus" "$log"' EXIT
findings=$build/fuzz_findings/$harness
mkdir -p "$findings"
status=0
"$build/tests/fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$build/fuzz_seeds/$harness" \
  >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log"
  exit "$status"
fi
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
features=$(grep -o 'ft: [0-9]*' "$log" | tail -1)
inputs=$(find "$corpus" -type f | wc -l)
echo "fuzz_$harness: $executions executions in ${seconds} s ($rate a second), $coverage edges," \
  "$features features, $inputs new inputs"
