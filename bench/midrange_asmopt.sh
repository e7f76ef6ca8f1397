#!/usr/bin/env bash
# Code size and speed of the mid-range corpus with askor's optimiser off and
# on: each program of tests/lit/corpus-midrange is built for the 16F2A08 and
# the 16F84A with the installed driver korc (tests/tools/runc.py --midrange,
# --asm-opt=off and on), run in the test simulator and compared with the
# host.  The table gives per program and device the code words of the HEX
# image (program memory only: configuration words and EEPROM data left
# out), the cycles until main jumps back to the start-up code, and the
# ratios on / off; "-" where a build does not agree with the host.  The
# totals are over the programs that agree in both builds.
#   bench/midrange_asmopt.sh [build-dir]   (default: build; JOBS= builds at once, default 4)
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
cd "$(dirname "$0")/.."
bin=$(ls -d "$build"/zv8/v*/kor/bin | head -n 1)
sim="$build/tests/bin/zvsim"
[ -x "$bin/korc" ] && [ -x "$sim" ] || { echo "no korc or zvsim under $build; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program-memory words of an Intel HEX file: data records below the
# first extended linear address.
hexWords() {
  local n=0 upper=0000 line
  while read -r line; do
    case "${line:7:2}" in
      04) upper=${line:9:4} ;;
      00) [ "$upper" = 0000 ] && n=$((n + 16#${line:1:2})) ;;
    esac
  done < "$1"
  echo $((n / 2))
}
# The cycles until main ends (it jumps back to the start-up code).
cycles() {
  local out
  out=$("$sim" --chip="$2" --chipinfo="$chipinfo" --restart-ends --max-cycles=10000000 "$1") ||
    { echo -; return; }
  awk '/^cycles:/ { print $2 }' <<< "$out"
}
# One build: program, device, optimiser (on or off); "words cycles" when
# the program agrees with the host, "-" otherwise.
build1() {
  local src=$1 chip=$2 asm=$3 name out hex
  name=$(basename "$src" .c)
  out="$work/b/$name-$chip-$asm"
  if python3 tests/tools/runc.py --kbin="$bin" --sim="$sim" --work="$out" --midrange \
      --chip="$chip" --asm-opt="$asm" "$src" > "$out.log" 2>&1; then
    hex="$out/kor18/$name.hex"
    echo "$name $chip $asm $(hexWords "$hex") $(cycles "$hex" "$chip")"
  else
    echo "$name $chip $asm -"
  fi
  rm -rf "$out"
}
chipinfo="$(dirname "$bin")/dat/korc.ini"
export -f build1 hexWords cycles
export bin sim work chipinfo
mkdir -p "$work/b"
for src in tests/lit/corpus-midrange/*.c; do
  for chip in 16F2A08 16F84A; do
    grep -q "%runc-$(tr 'A-Z' 'a-z' <<< "${chip#16F}")" "$src" || continue
    for asm in off on; do echo "$src $chip $asm"; done
  done
done | xargs -P "${JOBS:-4}" -n 3 bash -c 'build1 "$@"' _ > "$work/results.txt"
sort "$work/results.txt" | awk '
  function row(p, d, ow, nw, oc, nc) {
    printf "%-14s %-8s %8s %8s %10s %10s %6s %6s\n", p, d, ow, nw, oc, nc,
           (ow + 0 ? sprintf("%.2f", nw / ow) : "-"), (oc + 0 ? sprintf("%.2f", nc / oc) : "-")
  }
  BEGIN {
    printf "%-14s %-8s %8s %8s %10s %10s %6s %6s\n\n", "program", "device", "off W", "on W",
           "off cyc", "on cyc", "W x", "cyc x"
  }
  # Sorted: the off line of a program and device comes before its on line.
  $3 == "off" { off = $0; next }
  $3 == "on" {
    split(off, o, " ")
    if (o[1] != $1 || o[2] != $2 || o[4] == "-" || $4 == "-") { row($1, $2, "-", "-", "-", "-"); next }
    row($1, $2, o[4], $4, o[5], $5)
    chips[$2] = 1; tow[$2] += o[4]; tnw[$2] += $4; toc[$2] += o[5]; tnc[$2] += $5
  }
  END { for (d in chips) row("total", d, tow[d], tnw[d], toc[d], tnc[d]) }'
