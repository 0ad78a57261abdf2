#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given seconds, as many at once as there are jobs,
# from the seeds in fuzz/corpus/<target>. New inputs go to <build>/corpus/<target>, findings to
# <build>/findings/. Prints each target's executions and coverage; fails when one found something.
#
#   tools/run-fuzz.sh BUILD SECONDS [JOBS]
set -uo pipefail
build=$1 seconds=$2 jobs=${3:-$(nproc)}
seeds=$(cd "$(dirname "$0")/../fuzz/corpus" && pwd)
mkdir -p "$build/findings" "$build/fuzz-logs"
# Allocation stacks cut short: the sanitizer keeps every distinct stack it sees, and the deeply
# recursive readers make new ones without end (the JSON target grew past 2 GB in 15 minutes). A
# finding's input, run again alone, shows its whole stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=3}
# The services' program folders and databases go to memory: no disk syncs between runs.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

run_one() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "$build/corpus/$name"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$build/corpus/$name" "$seeds/$name" >"$build/fuzz-logs/$name.log" 2>&1
}
export -f run_one
export build seconds seeds
ls "$build"/bin/*_fuzz | xargs -P "$jobs" -I{} bash -c 'run_one {}'

passed=0 failed=0
for log in "$build"/fuzz-logs/*.log; do
  name=$(basename "$log" .log)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cover=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  if grep -q '^Done [0-9]* runs' "$log" && ! grep -q 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error\|broken promise' "$log"; then
    passed=$((passed + 1))
    printf '%-22s ok     %10s runs  %s\n' "$name" "${runs:-?}" "$cover"
  else
    failed=$((failed + 1))
    printf '%-22s FOUND  %10s runs  (%s)\n' "$name" "${runs:-?}" "$log"
    grep -m3 'ERROR\|runtime error\|broken promise\|SUMMARY' "$log" | sed 's/^/    /'
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
