#!/usr/bin/env bash
# Preprocessing speed of cprep against gcc -E -P on the same generated,
# macro-heavy sources: 2,000 object-like macros, function-like macros nested
# five deep, and N lines that use them, for N = 10k, 25k, 50k and 100k.
# Prints the median wall time of each program over several runs and their
# ratio (cprep / gcc); a ratio that stays flat as N grows means cprep is
# linear in the input size.
#   bench/cprep_speed.sh [runs] [build-dir]     (defaults: 5, build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build}
cprep=$(ls "$build"/zv8/v*/kor/bin/cprep | head -n 1)
[ -x "$cprep" ] || { echo "no cprep under $build; build first" >&2; exit 1; }
command -v gcc >/dev/null || { echo "gcc is needed for the comparison" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

generate() {  # generate <lines> <file>
  python3 - "$1" > "$2" <<'PY'
import sys
n = int(sys.argv[1])
out = ["#define M%d (%d + BASE)" % (i, i) for i in range(2000)]
out += [
    "#define BASE 7",
    "#define F1(a) ((a) + 1)",
    "#define F2(a, b) (F1(a) * F1(b))",
    "#define F3(a, b) (F2(a, b) - F2(b, a))",
    "#define F4(a) F3(a, M7)",
    "#define F5(a, b) (F4(a) + F4(b))",
]
out += ["int v%d = F5(M%d, M%d);" % (k, k % 2000, (k * 7) % 2000) for k in range(n)]
print("\n".join(out))
PY
}

source bench/timing.sh

printf '%8s %12s %12s %8s\n' lines cprep_s gcc_E_P_s ratio
for n in 10000 25000 50000 100000; do
  src="$work/m$n.c"
  generate "$n" "$src"
  # Both must give the same text (line markers and blank lines aside).
  "$cprep" "$src" "$work/c.i"
  gcc -E -P "$src" -o "$work/g.i"
  if ! cmp -s <(grep -v '^#' "$work/c.i" | grep -v '^$') <(grep -v '^$' "$work/g.i"); then
    echo "outputs differ for $n lines" >&2
    exit 1
  fi
  c=$(median_time "$cprep" "$src" "$work/c.i")
  g=$(median_time gcc -E -P "$src" -o "$work/g.i")
  printf '%8d %12.3f %12.3f %8.2f\n' "$n" "$c" "$g" "$(awk -v a="$c" -v b="$g" 'BEGIN {print a / b}')"
done
