#!/usr/bin/env bash
# The test simulator's speed: a counting loop of about 100 million
# instruction cycles (three nested counters around an inner body of a 16-bit
# add, a decrement-and-skip and a branch) runs on 18F2A64, `runs` times
# after one warm-up run.  The table gives the cycles the simulator counted,
# the median wall-clock seconds of a whole run (loading included) and the
# simulated cycles per second.
#   bench/sim_speed.sh [build-dir] [runs]      (defaults: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
sim="$build/tests/bin/zvsim"
[ -x "$sim" ] || { echo "missing $sim: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$sim" "$work" "$runs" <<'PY'
import re, statistics, subprocess, sys, time
sim, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

# 0x20..0x22 count the inner, middle and outer loops; 0x24:0x25 += 0x23.
words = [
    0x0EDA, 0x6E22,          # 000 movlw 218 / movwf 0x22      outer count
    0x0E00, 0x6E21,          # 004 movlw 0 / movwf 0x21        middle: 256
    0x0E00, 0x6E20,          # 008 movlw 0 / movwf 0x20        inner: 256
    0x5023, 0x2624,          # 00C movf 0x23,w / addwf 0x24,f
    0x0E00, 0x2225,          # 010 movlw 0 / addwfc 0x25,f
    0x2E20, 0xD7FA,          # 014 decfsz 0x20,f / bra 0x00C
    0x2E21, 0xD7F6,          # 018 decfsz 0x21,f / bra 0x008
    0x2E22, 0xD7F2,          # 01C decfsz 0x22,f / bra 0x004
    0x0003,                  # 020 sleep
]
data = b"".join(w.to_bytes(2, "little") for w in words)

def record(addr, kind, payload):
    body = bytes([len(payload), addr >> 8, addr & 0xFF, kind]) + payload
    return ":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF) + "\n"

hexfile = work + "/loop.hex"
with open(hexfile, "w") as f:
    for i in range(0, len(data), 16):
        f.write(record(i, 0, data[i:i + 16]))
    f.write(record(0, 1, b""))

cmd = [sim, "--chip=18F2A64", "--max-cycles=1000000000", hexfile]

def run():
    start = time.perf_counter()
    out = subprocess.run(cmd, stdout=subprocess.PIPE, text=True, check=True).stdout
    return time.perf_counter() - start, out

run()
times, out = [], ""
for _ in range(runs):
    t, out = run()
    times.append(t)
if not out.startswith("stopped: sleep"):
    sys.exit("the loop did not end at its sleep:\n" + out)
cycles = int(re.search(r"^cycles: (\d+)$", out, re.M).group(1))
t = statistics.median(times)
print("%12s %10s %16s" % ("cycles", "seconds", "cycles/second"))
print("%12d %10.3f %16.0f" % (cycles, t, cycles / t))
PY
