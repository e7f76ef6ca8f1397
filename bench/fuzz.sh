#!/usr/bin/env bash
# Runs libFuzzer targets for a given time each and prints one line per target
# (executions, and whether it stopped on a finding).
#   bench/fuzz.sh [seconds] [target...]     (default: 600 s, every target)
# Builds the fuzzing configuration in build-fuzz/ with clang first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON >/dev/null
cmake --build "$dir" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$dir"/tests/fuzz/*; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi
printf '%-20s %12s %s\n' target executions result
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  corpus="$work/corpus"; mkdir -p "$corpus"
  [ -d "tests/fuzz/corpus/$t" ] && cp -r "tests/fuzz/corpus/$t/." "$corpus/"
  log="$work/log"
  status=0
  (cd "$work" && "$OLDPWD/$dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -rss_limit_mb=2048 "$corpus" >"$log" 2>&1) || status=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  [ -n "$execs" ] || execs=$(grep -oE '#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  if [ $status -eq 0 ]; then result=clean; else result="finding (status $status), see $log"; fi
  printf '%-20s %12s %s\n' "$t" "${execs:-?}" "$result"
  [ $status -eq 0 ] && rm -rf "$work"
done
