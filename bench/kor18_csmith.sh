#!/usr/bin/env bash
# Random differential testing with csmith over a range of seeds: each
# seed's program is built with zv8-cc for the 18F2A64 and run in the test
# simulator, and built and run on the host with gcc and clang
# (tests/tools/csmithrun.py, with its own run-time header
# tests/tools/csmith/csmith.h).  The table gives, per seed, "agree",
# "wrong" (the checksums differ), "error" with the message numbers of the
# build's errors, "crash" (a tool died or did not end), "run-fail" (the
# simulator stopped on a fault or at its cycle limit) or "dropped" (the
# host builds give no reference), then the totals, and the errors counted
# by their first message number.
#   bench/kor18_csmith.sh [build-dir] [first-seed] [last-seed] [option...]
#   (defaults: build 1 200; each further argument is passed to
#   csmithrun.py, as --opt=-O0, --std=c90, --bitfields, --no-longlong or
#   --save=DIR to keep the programs that fail)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
first=${2:-1}
last=${3:-200}
shift $(($# < 3 ? $# : 3))
build=$(cd "$build" && pwd)
ver=$(ls -d "$build"/zv8/v* | head -n 1)
sim="$build/tests/bin/zvsim"
[ -x "$ver/bin/zv8-cc" ] && [ -x "$sim" ] || { echo "no zv8-cc or zvsim under $build; build first" >&2; exit 1; }
command -v csmith > /dev/null || { echo "csmith is not installed (Debian package csmith)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-6s %-9s %s\n' seed result detail
python3 tests/tools/csmithrun.py --zv8cc="$ver/bin/zv8-cc" --sim="$sim" --work="$work" \
  --seed="$first-$last" --jobs=4 "$@" | tee "$work/table"
echo
for r in agree wrong error crash run-fail dropped; do
  printf '%-9s %s\n' "$r" "$(awk -v r="$r" '$2 == r' "$work/table" | wc -l)"
done
echo
echo "errors by first message:"
awk '$2 == "error" { sub(/:$/, "", $3); split($3, n, ","); print n[1] }' "$work/table" |
  sort | uniq -c | sort -rn | awk '{ printf "  %-12s %s\n", $2, $1 }'
