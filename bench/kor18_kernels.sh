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
# (the goal is 1.5 or less for both).  The compiled image also holds the
# start-up code (the reset vector and the psect "cinit": clearing and
# copying the data, the jump to main), which a hand-written kernel has no
# need of: "st B" gives its bytes (from the symbol file the link writes)
# and "kern x" the ratio of the compiled bytes without it; "st cyc" the
# cycles until main starts (from the simulator's trace) and "kcyc x" the
# ratio of the compiled cycles without them.  Without an
# installed cgkor18 the compiled columns read "-".
# Options after the build directory go to the compiler (for example -O2,
# which runs the assembler's optimiser on the compiled code).  ASMOPT=off
# keeps the assembler's optimiser off whatever the options say (the
# compiler then runs from a tree of links to the installation whose
# askor18 drops the optimise word, as tests/tools/runc.py --asm-opt=off
# does), for the table before and after the optimiser.
#
# A second table follows: the corpus programs (tests/lit/corpus, those
# built for the default device at the driver's default settings), each
# built with the driver at -O2 and at -Os (korc18 --opt=none,+2 and
# --opt=none,+s, as zv8-cc translates them), with the assembler's
# optimiser off and on (tests/tools/runc.py --asm-opt), run in the
# simulator and compared with the host: per setting the programs that
# agree with the host in all four builds, their total code bytes (HEX) and
# total cycles until main loops on itself, and the ratios on / off.
# CORPUS=0 leaves the second table out; JOBS= (default 4) builds that many
# programs at once.
#   bench/kor18_kernels.sh [build-dir [compiler options...]]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
ccopts=("$@")
build=$(cd "$build" && pwd)
bin=$(ls -d "$build"/zv8/v*/kor/bin | head -n 1)
sim="$build/tests/bin/zvsim"
[ -x "$bin/askor18" ] && [ -x "$sim" ] || { echo "no askor18 or zvsim under $build; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compiler="$build/zv8/v${bin#*/zv8/v}"
compiler="${compiler%/kor/bin}/bin/zv8-cc"

# A tree of links to the installation whose askor18 keeps the optimiser
# off; the front ends and the driver are copies, as they find the
# installation from where they lie.  Prints the tree's zv8-cc.
withoutAsmOptimiser() {
  local version tree f
  version=$(dirname "$(dirname "$bin")")
  tree="$work/noopt/$(basename "$version")"
  mkdir -p "$tree/bin" "$tree/kor/bin"
  for f in "$version"/*; do case "${f##*/}" in bin | kor) ;; *) ln -s "$f" "$tree/${f##*/}" ;; esac; done
  for f in "$version"/bin/*; do ln -s "$f" "$tree/bin/${f##*/}"; done
  for f in "$version"/kor/*; do [ "${f##*/}" = bin ] || ln -s "$f" "$tree/kor/${f##*/}"; done
  for f in "$bin"/*; do ln -s "$f" "$tree/kor/bin/${f##*/}"; done
  rm "$tree/bin/zv8-cc" "$tree/kor/bin/zv8" "$tree/kor/bin/korc18" "$tree/kor/bin/askor18"
  cp "$version/bin/zv8-cc" "$tree/bin/"
  cp "$bin/zv8" "$bin/korc18" "$tree/kor/bin/"
  PYTHONPATH=tests/tools python3 -c 'import runc, sys; sys.stdout.write(runc.ASSEMBLER_WITHOUT_OPTIMISER % sys.argv[1])' \
    "$bin/askor18" > "$tree/kor/bin/askor18"
  chmod 755 "$tree/kor/bin/askor18"
  echo "$tree/bin/zv8-cc"
}
if [ "${ASMOPT:-on}" = off ]; then compiler=$(withoutAsmOptimiser); fi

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
startupBytes() {  # the bytes of the psects reset_vec and cinit in a symbol file
  local n=0 name lo hi rest
  while read -r name lo hi rest; do
    case "$name" in reset_vec | cinit) [ -n "$rest" ] && n=$((n + 16#$hi - 16#$lo + 1)) ;; esac
  done < "$1"
  echo "$n"
}
startupCycles() {  # the cycles until the image reaches _main (symbol file, HEX file)
  local main
  main=$(awk '$1 == "_main" { print $2 }' "$1")
  [ -n "$main" ] || { echo -; return; }
  { "$sim" --chip=18F2A64 --max-cycles=10000000 --trace "$2" 2> /dev/null || true; } |
    awk -v at="$(printf '%06X' $((16#$main)))" '$2 == at { print $1; found = 1; exit } END { if (!found) print "-" }'
}
minus() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else print a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

printf '%-8s %8s %8s %6s %9s %9s %7s %7s %7s %7s %7s\n' kernel "hand B" "cc B" "st B" "hand cyc" "cc cyc" "st cyc" \
  "B x" "kern x" "cyc x" "kcyc x"
for k in copy sum16 mul8 crc8 bubble mul32 div32 fmac; do
  cp bench/kor18/$k.as bench/kor18/prologue.inc "$work/"
  (cd "$work" && "$bin/askor18" -mcpu=18F2A64 $k.as &&
    "$bin/kelink" -Ptext=0 -O$k.lnk $k.obj && "$bin/objhexer" $k.lnk $k.hex) > "$work/$k.log" 2>&1 ||
    { echo "$k: the hand-written kernel does not assemble:" >&2; cat "$work/$k.log" >&2; exit 1; }
  hb=$(hexBytes "$work/$k.hex")
  hc=$(cycles "$work/$k.hex")
  cb=- cc=- sb=- kb=- sc=-
  if [ -x "$bin/cgkor18" ]; then
    mkdir -p "$work/c$k"
    if "$compiler" -mcpu=18F2A64 -std=c90 ${ccopts[@]+"${ccopts[@]}"} -o "$work/c$k/$k.hex" bench/kor18/$k.c \
        > "$work/c$k/log" 2>&1; then
      cb=$(hexBytes "$work/c$k/$k.hex")
      cc=$(cycles "$work/c$k/$k.hex")
      if [ -f "$work/c$k/$k.sym" ]; then
        sb=$(startupBytes "$work/c$k/$k.sym")
        kb=$((cb - sb))
        sc=$(startupCycles "$work/c$k/$k.sym" "$work/c$k/$k.hex")
      fi
    fi
  fi
  printf '%-8s %8s %8s %6s %9s %9s %7s %7s %7s %7s %7s\n' $k "$hb" "$cb" "$sb" "$hc" "$cc" "$sc" \
    "$(ratio "$cb" "$hb")" "$(ratio "$kb" "$hb")" "$(ratio "$cc" "$hc")" "$(ratio "$(minus "$cc" "$sc")" "$hc")"
done

[ "${CORPUS:-1}" = 0 ] && exit 0
# The corpus table.  One build: program, level (O2 or Os), optimiser (on or
# off); it prints "level asm bytes cycles" when the program agrees with the
# host, "level asm -" otherwise.
corpusBuild() {
  local src=$1 level=$2 asm=$3 name out hex
  name=$(basename "$src" .c)
  out="$work/corpus/$name-$level-$asm"
  if python3 tests/tools/runc.py --kbin="$bin" --sim="$sim" --work="$out" --asm-opt="$asm" \
      --driver-option=--opt=none --driver-option="--opt=+${level#O}" "$src" > "$out.log" 2>&1; then
    hex="$out/kor18/$name.hex"
    echo "$name $level $asm $(hexBytes "$hex") $(cycles "$hex")"
  else
    echo "$name $level $asm -"
  fi
  rm -rf "$out"
}
export -f corpusBuild hexBytes cycles
export bin sim work
mkdir -p "$work/corpus"
for src in tests/lit/corpus/*.c; do
  grep -q '^RUN: %runc %s$' "$src" || continue
  for level in O2 Os; do for asm in off on; do echo "$src $level $asm"; done; done
done | xargs -P "${JOBS:-4}" -n 3 bash -c 'corpusBuild "$@"' _ > "$work/corpus.txt"
echo
awk '
  { key = $1 SUBSEP $2 SUBSEP $3; if ($4 == "-") bad[$1] = 1; else { b[key] = $4; c[key] = $5 } }
  END {
    printf "%-8s %8s %9s %9s %11s %11s %7s %7s\n", "corpus", "programs", "off B", "on B", "off cyc", "on cyc", "B x", "cyc x"
    split("O2 Os", levels, " ")
    for (l = 1; l <= 2; l++) {
      lv = levels[l]; n = 0; ob = 0; nb = 0; oc = 0; nc = 0
      for (key in b) {
        split(key, k, SUBSEP)
        if (k[2] != lv || k[3] != "on" || (k[1] in bad)) continue
        off = k[1] SUBSEP lv SUBSEP "off"
        if (!(off in b) || c[key] == "-" || c[off] == "-") continue
        n++; nb += b[key]; nc += c[key]; ob += b[off]; oc += c[off]
      }
      printf "%-8s %8d %9d %9d %11d %11d %7.2f %7.2f\n", "-" lv, n, ob, nb, oc, nc, (ob ? nb / ob : 0), (oc ? nc / oc : 0)
    }
    nbad = 0; for (p in bad) nbad++
    if (nbad) printf "(%d programs left out: a build that does not agree with the host)\n", nbad
  }' "$work/corpus.txt"
