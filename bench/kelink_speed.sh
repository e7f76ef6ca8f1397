#!/usr/bin/env bash
# Link speed of kelink on 200 generated modules holding N global symbols
# together, for N = 1,250, 2,500 and 5,000.  Each module defines its share
# of the symbols in a psect of class CODE (so every module's piece is
# chain-allocated), has a TEXT record with relocations to symbols of the
# next module, and references them; the link writes the map, the symbol
# file and the TMF file.  Prints the median wall time over several runs and
# the time divided by N log2 N, relative to the smallest N: a column that
# does not grow means the link grows no worse than N log N.
#   bench/kelink_speed.sh [runs] [build-dir]     (defaults: 5, build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
kelink=$(ls "$build"/zv8/v*/kor/bin/kelink | head -n 1)
objspec="$build/tests/bin/zvobjspec"
[ -x "$kelink" ] || { echo "no kelink under $build; build first" >&2; exit 1; }
[ -x "$objspec" ] || { echo "no zvobjspec under $build; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
modules=200

generate() {  # generate <symbols> <dir>: the modules' object files
  mkdir -p "$2"
  python3 - "$1" "$modules" "$2" <<'PY'
import sys
symbols, modules, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
per = symbols // modules
for m in range(modules):
    nxt = (m + 1) % modules
    lines = ["ident", "psect text global", "xpsect text class=CODE"]
    lines.append("text text 0 " + " ".join("00" for _ in range(2 * per)))
    refs = ["%d 0x12 s%d_%d" % (2 * i, nxt, i) for i in range(min(per, 8))]
    lines.append("reloc " + "; ".join(refs))
    for i in range(per):
        lines.append("sym s%d_%d %d global text" % (m, i, 2 * i))
    for i in range(min(per, 8)):
        lines.append("sym s%d_%d 0 extern|global" % (nxt, i))
    lines.append("end")
    with open("%s/m%03d.spec" % (out, m), "w") as f:
        f.write("\n".join(lines) + "\n")
PY
  for spec in "$2"/*.spec; do "$objspec" "$spec" "${spec%.spec}.obj"; done
}

source bench/timing.sh

printf '%8s %8s %10s %16s\n' symbols modules link_s 'per_NlogN(rel)'
base=""
for n in 1250 2500 5000; do
  dir="$work/n$n"
  generate "$n" "$dir"
  objects=("$dir"/m*.obj)
  link=("$kelink" -ACODE=0-0FFFFFh "-M$dir/l.map" "-H+$dir/l.sym" "--tmf=$dir/l.tmf"
        "-O$dir/l.obj" "${objects[@]}")
  # The link must succeed before it is timed.
  "${link[@]}" >/dev/null 2>"$dir/messages" || { cat "$dir/messages" >&2; exit 1; }
  t=$(median_time "${link[@]}")
  per=$(awk -v t="$t" -v n="$n" 'BEGIN {printf "%.6g", t / (n * log(n) / log(2))}')
  [ -n "$base" ] || base=$per
  rel=$(awk -v p="$per" -v b="$base" 'BEGIN {printf "%.2f", p / b}')
  printf '%8d %8d %10.4f %16s\n' "$n" "$modules" "$t" "$rel"
done
