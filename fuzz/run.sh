#!/bin/sh
# Runs every fuzz target of the fuzz build for a while, at most JOBS at once,
# each with its seed corpus and regression inputs; the corpus it grows, its
# log and any finding stay in BUILD/fuzz/work/<name>/. Prints one line per
# target: executions, executions a second, coverage (libFuzzer's cov and ft),
# the corpus (inputs/bytes), seconds run, findings. Usage: run.sh BUILD SECONDS JOBS [names...]
# With FUZZ_RUNS set, a target also stops after that many executions.
set -u
build=$(cd "$1" && pwd) seconds=$2 jobs=$3
shift 3
src=$(cd "$(dirname "$0")" && pwd)
names=${*:-$(ls "$build/fuzz" | sed -n 's/^fuzz_//p')}

run_one() {
  name=$1
  work=$build/fuzz/work/$name
  mkdir -p "$work/corpus" "$work/findings"
  seeds=""
  for d in "$src/corpus/$name" "$src/regressions/$name"; do [ -d "$d" ] && seeds="$seeds $d"; done
  date +%s >"$work/started"
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/findings/" \
    "$work/corpus" $seeds >"$work/log" 2>&1
  echo $? >"$work/status"
  date +%s >"$work/ended"
}

# The targets still running of those started.
pids=""
running() {
  n=0
  for p in $pids; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
  echo "$n"
}
for name in $names; do
  while [ "$(running)" -ge "$jobs" ]; do sleep 1; done
  run_one "$name" &
  pids="$pids $!"
done
wait

status=0
printf '%-10s %12s %7s %6s %7s %12s %7s  %s\n' target executions exec/s cov ft corpus seconds findings
for name in $names; do
  work=$build/fuzz/work/$name
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$work/log" | tail -1 | cut -d' ' -f2)
  corpus=$(grep -o 'corp: [0-9]*/[0-9A-Za-z]*' "$work/log" | tail -1 | cut -d' ' -f2)
  took=$(($(cat "$work/ended") - $(cat "$work/started")))
  found=$(ls "$work/findings" | wc -l)
  [ "$found" -eq 0 ] && [ "$(cat "$work/status")" = 0 ] || status=1
  printf '%-10s %12s %7s %6s %7s %12s %7s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "${corpus:-?}" "$took" "$found"
done
exit $status
