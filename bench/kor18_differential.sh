#!/usr/bin/env bash
# The differential test over a range of seeds: each seed's random program
# (tests/tools/gendiff.py) is built for the 18F2A64 with the installed
# driver and run in the test simulator, and built and run with the host
# compiler (tests/tools/runc.py).  The table gives, per seed, "agree",
# "DIFFER" (the results differ, or depend on what RAM held at reset: a
# fault of the code generator or the library), "run fault" (the simulator
# stopped the program: an access of an unimplemented address, the return
# stack, the cycle limit) with the simulator's line, or "no build" with the
# first error message, and the totals.
# The programs carry the generator's further shapes (--shapes all), with
# recursion when a driver option puts functions on the software stack
# (--stack=hybrid or --stack=reentrant); SHAPES= (empty) gives each seed's
# plain program of expressions, as the corpus tests pin them.
#   bench/kor18_differential.sh [build-dir] [first-seed] [last-seed] [driver-option...]
#   (defaults: build 1 200; each further argument is passed to the driver,
#   as --opt=none for the unoptimised build)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
first=${2:-1}
last=${3:-200}
shift $(($# < 3 ? $# : 3))
options=()
stack=compiled
for o in "$@"; do
  options+=("--driver-option=$o")
  case "$o" in --stack=hybrid|--stack=reentrant) stack=${o#--stack=} ;; esac
done
shapes=${SHAPES-all}
build=$(cd "$build" && pwd)
bin=$(ls -d "$build"/zv8/v*/kor/bin | head -n 1)
sim="$build/tests/bin/zvsim"
[ -x "$bin/korc18" ] && [ -x "$sim" ] || { echo "no korc18 or zvsim under $build; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
agree=0 differ=0 runfault=0 nobuild=0
printf '%-6s %-9s %s\n' seed result detail
for s in $(seq "$first" "$last"); do
  python3 tests/tools/gendiff.py --seed "$s" --out "$work/p$s.c" --shapes="$shapes" --stack="$stack"
  out=$(python3 tests/tools/runc.py --kbin="$bin" --sim="$sim" --work="$work/w" ${options[@]+"${options[@]}"} "$work/p$s.c" 2>&1)
  if [ $? -eq 0 ]; then
    agree=$((agree + 1)); printf '%-6s %-9s\n' "$s" agree
  elif grep -q '^values differ' <<< "$out"; then
    differ=$((differ + 1)); printf '%-6s %-9s %s\n' "$s" DIFFER "$(grep -A1 '^values differ' <<< "$out" | tail -1)"
  elif grep -q '^simulator run' <<< "$out"; then
    runfault=$((runfault + 1))
    printf '%-6s %-9s %s\n' "$s" "run fault" "$(grep -m1 '^fault:\|^timeout:' <<< "$out")"
  else
    nobuild=$((nobuild + 1))
    printf '%-6s %-9s %s\n' "$s" "no build" "$(grep -v warning <<< "$out" | grep -m1 -o '([0-9]*) .*')"
  fi
done
printf '\n%-9s %s\n%-9s %s\n%-9s %s\n%-9s %s\n' agree "$agree" DIFFER "$differ" "run fault" "$runfault" \
  "no build" "$nobuild"
