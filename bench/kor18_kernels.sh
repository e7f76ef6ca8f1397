#!/usr/bin/env bash
# Code size and speed of eight KOR18 kernels (a byte copy loop, a 16-bit sum
# over an array, an 8x8 to 16-bit multiply, a bitwise CRC-8, a bubble sort
# of 16 bytes, a 32-bit multiply, a 32-bit divide and a 24-bit float
# multiply-add loop; the compiled wide ones call the run-time library):
# each kernel's C source (bench/kor18/<kernel>.c) is
# compiled for the 18F2A64 and its hand-written assembly version beside it
# (bench/kor18/<kernel>.as) is assembled; both are linked at 0, and the
# table gives the code bytes of each HEX image, the cycles the simulator
# counts until the program sleeps (hand-written) or loops on itself at the
# end of main (compiled; start-up code included), and the ratios compiled / hand-written
# (the goal is 1.5 or less for both).  Without an installed cgkor18 the
# compiled columns read "-".
# Options after the build directory go to the compiler (for example -O2,
# which lets the assembler take the one-word forms of near jumps).
#   bench/kor18_kernels.sh [build-dir [compiler options...]]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
ccopts=("$@")
bin=$(ls -d "$build"/zv8/v*/kor/bin | head -n 1)
sim="$build/tests/bin/zvsim"
[ -x "$bin/askor18" ] && [ -x "$sim" ] || { echo "no askor18 or zvsim under $build; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

hexBytes() {  # the data bytes of an Intel HEX file
  local n=0 line
  while read -r line; do
    [ "${line:7:2}" = 00 ] && n=$((n + 16#${line:1:2}))
  done < "$1"
  echo "$n"
}
cycles() {  # the cycles until the image sleeps or loops on itself ("-" when it does neither)
  local out
  out=$("$sim" --chip=18F2A64 --max-cycles=10000000 "$1") || { echo -; return; }
  awk '/^cycles:/ { print $2 }' <<< "$out"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

printf '%-8s %10s %10s %10s %10s %8s %8s\n' kernel "hand B" "cc B" "hand cyc" "cc cyc" "B x" "cyc x"
for k in copy sum16 mul8 crc8 bubble mul32 div32 fmac; do
  cp bench/kor18/$k.as bench/kor18/prologue.inc "$work/"
  (cd "$work" && "$OLDPWD/$bin/askor18" -mcpu=18F2A64 $k.as &&
    "$OLDPWD/$bin/kelink" -Ptext=0 -O$k.lnk $k.obj && "$OLDPWD/$bin/objhexer" $k.lnk $k.hex) > "$work/$k.log" 2>&1 ||
    { echo "$k: the hand-written kernel does not assemble:" >&2; cat "$work/$k.log" >&2; exit 1; }
  hb=$(hexBytes "$work/$k.hex")
  hc=$(cycles "$work/$k.hex")
  cb=- cc=-
  if [ -x "$bin/cgkor18" ]; then
    mkdir -p "$work/c$k"
    if "$build"/zv8/v*/bin/zv8-cc -mcpu=18F2A64 -std=c90 ${ccopts[@]+"${ccopts[@]}"} -o "$work/c$k/$k.hex" bench/kor18/$k.c \
        > "$work/c$k/log" 2>&1; then
      cb=$(hexBytes "$work/c$k/$k.hex")
      cc=$(cycles "$work/c$k/$k.hex")
    fi
  fi
  printf '%-8s %10s %10s %10s %10s %8s %8s\n' $k "$hb" "$cb" "$hc" "$cc" "$(ratio "$cb" "$hb")" "$(ratio "$cc" "$hc")"
done
