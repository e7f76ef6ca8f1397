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
# ASMOPT= chooses the assembler's optimiser for the compiled code: "on"
# (the default) leaves it to the driver, "off" keeps it off
# (tests/tools/runc.py --asm-opt=off), and "both" builds each seed both
# ways: a seed whose two results differ reads "OPT DIFF" with both, for a
# fault of the optimiser.
# CHIP= names the device (default 18F2A64); a mid-range device (16F2A08,
# 16F84A) is built with the mid-range driver korc (runc.py --midrange).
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
asmopt=${ASMOPT:-on}
case "$asmopt" in on | off | both) ;; *) echo "ASMOPT must be on, off or both" >&2; exit 1 ;; esac
chip=${CHIP:-18F2A64}
target=(--chip="$chip")
driver=korc18
case "$chip" in 18*) ;; *) target+=(--midrange); driver=korc ;; esac
build=$(cd "$build" && pwd)
bin=$(ls -d "$build"/zv8/v*/kor/bin | head -n 1)
sim="$build/tests/bin/zvsim"
[ -x "$bin/$driver" ] && [ -x "$sim" ] || { echo "no $driver or zvsim under $build; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
agree=0 differ=0 runfault=0 nobuild=0 optdiff=0
# One build of a seed's program with the optimiser on or off: its outcome
# and detail line, as the table gives them.
outcome() {
  local out
  out=$(python3 tests/tools/runc.py --kbin="$bin" --sim="$sim" --work="$work/w" --asm-opt="$2" "${target[@]}" \
    ${options[@]+"${options[@]}"} "$work/p$1.c" 2>&1)
  if [ $? -eq 0 ]; then
    echo agree
  elif grep -q '^values differ' <<< "$out"; then
    echo "DIFFER $(grep -A1 '^values differ' <<< "$out" | tail -1)"
  elif grep -q '^simulator run' <<< "$out"; then
    echo "run fault $(grep -m1 '^fault:\|^timeout:' <<< "$out")"
  else
    echo "no build $(grep -v warning <<< "$out" | grep -m1 -o '([0-9]*) .*')"
  fi
}
printf '%-6s %-9s %s\n' seed result detail
for s in $(seq "$first" "$last"); do
  python3 tests/tools/gendiff.py --seed "$s" --out "$work/p$s.c" --shapes="$shapes" --stack="$stack"
  res=$(outcome "$s" "${asmopt/both/on}")
  if [ "$asmopt" = both ]; then
    off=$(outcome "$s" off)
    if [ "$res" != "$off" ]; then
      optdiff=$((optdiff + 1)); printf '%-6s %-9s on: %s; off: %s\n' "$s" "OPT DIFF" "$res" "$off"
      continue
    fi
  fi
  case "$res" in
    agree) agree=$((agree + 1)); printf '%-6s %-9s\n' "$s" agree ;;
    DIFFER*) differ=$((differ + 1)); printf '%-6s %-9s %s\n' "$s" DIFFER "${res#DIFFER }" ;;
    "run fault"*) runfault=$((runfault + 1)); printf '%-6s %-9s %s\n' "$s" "run fault" "${res#run fault }" ;;
    *) nobuild=$((nobuild + 1)); printf '%-6s %-9s %s\n' "$s" "no build" "${res#no build }" ;;
  esac
done
printf '\n%-9s %s\n%-9s %s\n%-9s %s\n%-9s %s\n' agree "$agree" DIFFER "$differ" "run fault" "$runfault" \
  "no build" "$nobuild"
[ "$asmopt" = both ] && printf '%-9s %s\n' "OPT DIFF" "$optdiff"
exit 0
