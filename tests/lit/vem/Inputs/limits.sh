#!/bin/sh
# Runs the parser over the nested sources of limits.test: for each case,
# KIND and DEPTH, the numbered messages and the exit status.
gen=$1
dir=$2
while read -r kind depth; do
  src="$dir/$kind$depth.c"
  sh "$gen" "$kind" "$depth" > "$src"
  vem --cfgdata=disabled -W9 "$src" "$dir/$kind$depth.vem" 2> "$dir/$kind$depth.err"
  status=$?
  grep -o '([0-9][0-9]*) .*' "$dir/$kind$depth.err" | sed "s/^/$kind $depth: /"
  echo "$kind $depth: status $status"
done <<CASES
paren 100
paren 101
paren 25000
params 31
params 32
params 7000
struct 100
struct 101
struct 20000
chain 5000
chain 175000
calls 4990
calls 5000
calls 60000
groups 9998
groups 10000
groups 60000
braces 199
braces 200
braces 57000
loops 199
loops 200
loops 57000
elseif 57000
labels 57000
CASES
