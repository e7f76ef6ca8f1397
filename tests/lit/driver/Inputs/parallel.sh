#!/bin/sh
# Builds eight programs, each with a printf of its own (so that each has its
# own printf implementation and start-up code), first each alone in a
# directory of its own and then all at once in one shared directory, and
# compares the HEX files.  Prints one line a program: its name, the status
# of its shared build and whether its HEX file is the one built alone.
set -e
formats='%d %x %s %c %u %o %ld %5d'
values='10 20 "abc" 40 50 60 70L 80'
i=0
for f in $formats; do
  i=$((i + 1))
  v=$(echo "$values" | cut -d' ' -f$i)
  cat > p$i.c <<SRC
#include <stdio.h>
char out[16];
unsigned char n;
void putch(char c) { if (n < sizeof out) out[n++] = c; }
int main(void) { printf("$f|", $v); return 0; }
SRC
done
for i in 1 2 3 4 5 6 7 8; do
  mkdir -p alone$i
  (cd alone$i && zv8-cc -mcpu=18F2A64 -o p$i.hex ../p$i.c > build.log 2>&1; echo $? > status) &
done
wait
mkdir -p shared
for i in 1 2 3 4 5 6 7 8; do
  (cd shared && zv8-cc -mcpu=18F2A64 -o p$i.hex ../p$i.c > p$i.log 2>&1; echo $? > p$i.status) &
done
wait
for i in 1 2 3 4 5 6 7 8; do
  test "$(cat alone$i/status)" = 0
  if cmp -s alone$i/p$i.hex shared/p$i.hex; then same=same; else same=differs; fi
  echo "p$i status $(cat shared/p$i.status) $same"
done
