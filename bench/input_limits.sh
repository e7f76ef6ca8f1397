#!/usr/bin/env bash
# Time of the programs on small inputs that ask for much work, each at two
# sizes: the second time should stay near the first times the size ratio
# (near linear), and every run ends with the status shown.
#   - askor18: an operand of N nested parentheses, and a sum of N addresses
#   - kelink: a class of N repeated ranges (-ACODE=0-FFhxN)
#   - korc18: an @file of N blanks, and --rom up to 0xFFFFF and 0xFFFFFFFF
#   - hexweave: a search over the whole 32-bit space of a 4-byte image
#   - annolist, hexweave, askor18: /dev/zero as input (stops at the bound)
#   bench/input_limits.sh [build-dir]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
kbin=$(ls -d "$build"/zv8/v*/kor/bin | head -n 1)
[ -x "$kbin/askor18" ] || { echo "no programs under $build; build first" >&2; exit 1; }
export PATH="$kbin:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

row() {  # row <what> <command...>: the wall time and status of one run
  local what=$1 start end status=0
  shift
  start=$(date +%s%N)
  "$@" > /dev/null 2>&1 || status=$?
  end=$(date +%s%N)
  printf '%-44s %9.3f s   status %d\n' "$what" "$(echo "($end - $start) / 1000000000" | bc -l)" "$status"
}

printf '\tpsect\ttext,class=CODE,delta=1,reloc=2\n' > head.as
cp "$OLDPWD/tests/lit/corpus/bcd.c" . && cp -r "$OLDPWD/tests/lit/corpus/Inputs" .
for n in 1000 9999; do
  python3 -c "print('\tmovlw\t' + '(' * $n + '5' + ')' * $n)" | cat head.as - > paren$n.as
  row "askor18: $n nested parentheses" askor18 -mcpu=18F2A64 paren$n.as
done
for n in 500 5000; do
  python3 -c "print('x:\tmovlw\t' + '+'.join(['x'] * $n))" | cat head.as - > sum$n.as
  row "askor18: a sum of $n addresses" askor18 -mcpu=18F2A64 sum$n.as
done
printf 'ident\npsect text global\nxpsect text class=CODE\ntext text 0 00\nend\n' > t.spec
"$build/tests/bin/zvobjspec" t.spec t.obj
for n in 65536 1048576; do
  row "kelink: -ACODE=0-FFhx$n" kelink -ACODE=0-FFhx$n t.obj
done
for n in 400000 4000000; do
  python3 -c "print(' ' * $n)" > blanks$n.cmd
  row "korc18: @file of $n blanks" korc18 @blanks$n.cmd
done
row "korc18: --rom=0-FFFFF" korc18 --chip=18F2A64 --rom=0-FFFFF -Q bcd.c
row "korc18: --rom=0-FFFFFFFF" korc18 --chip=18F2A64 --rom=0-FFFFFFFF -Q bcd.c
printf ':0400000000010200F9\n:00000001FF\n' > four.hex
row "hexweave: -find=00@0-FFFF,DELETE" hexweave four.hex -find=00@0-FFFF,DELETE -Oa.hex
row "hexweave: -find=00@0-FFFFFFFF,DELETE" hexweave four.hex -find=00@0-FFFFFFFF,DELETE -Ob.hex
ln -s /dev/zero zero.pre && touch x.vem
row "annolist: /dev/zero as the source" annolist zero.pre x.vem -oo.vem
row "hexweave: /dev/zero as input" hexweave /dev/zero -Oz.hex
row "askor18: /dev/zero as the source" askor18 -mcpu=18F2A64 /dev/zero
