#!/usr/bin/env bash
# The parser's speed on code-heavy C against gcc's syntax check of the same
# program, at several sizes, to show the ratio and that the time grows
# linearly with the input.
#   bench/vem_speed.sh [build-dir] [runs]      (defaults: build, 7)
# For each size the program comes from bench/gen_code_heavy.py; cprep
# preprocesses it once, then vem (on cprep's output) and
# gcc -fsyntax-only -std=c90 (on the source) run in turn, `runs` times each
# after one warm-up run.  The table gives the median wall-clock seconds, the
# median of the run-by-run ratios vem/gcc, and vem's microseconds per line
# (flat when the time grows linearly with the size).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
bin="$build/zv8/v2.29/kor/bin"
for tool in "$bin/cprep" "$bin/vem"; do
  [ -x "$tool" ] || { echo "missing $tool: build first" >&2; exit 2; }
done
command -v gcc >/dev/null || { echo "gcc is needed for the comparison" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 10000 25000 50000 100000; do
  python3 bench/gen_code_heavy.py "$size" > "$work/p$size.c"
  "$bin/cprep" "$work/p$size.c" "$work/p$size.pre"
done
python3 - "$bin/vem" "$work" "$runs" <<'PY'
import statistics, subprocess, sys, time
vem, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def wall(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start

print("%8s %10s %10s %8s %12s" % ("lines", "vem s", "gcc s", "vem/gcc", "vem us/line"))
for size in (10000, 25000, 50000, 100000):
    src, pre = "%s/p%d.c" % (work, size), "%s/p%d.pre" % (work, size)
    lines = sum(1 for _ in open(src))
    a = [vem, "--cfgdata=disabled", pre, "%s/p%d.vem" % (work, size)]
    b = ["gcc", "-fsyntax-only", "-std=c90", src]
    wall(a), wall(b)
    va, vb = [], []
    for _ in range(runs):
        va.append(wall(a))
        vb.append(wall(b))
    v, g = statistics.median(va), statistics.median(vb)
    ratio = statistics.median(x / y for x, y in zip(va, vb))
    print("%8d %10.3f %10.3f %8.2f %12.2f" % (lines, v, g, ratio, v * 1e6 / lines))
PY
