#!/bin/sh
# Interrupts a parser run that waits for its input, once it has made every
# file of the run, and prints its exit status and which files are left.
#   interrupt.sh DIR SIGNAL     (DIR holds a fifo named "fifo")
dir=$1
sig=$2
# Held open for reading and writing: the parser's reads wait for more
# input and never see its end.
exec 3<>"$dir/fifo"
vem --cfgdata=disabled "$dir/fifo" "$dir/out.vem" "$dir/strings.tmp" &
pid=$!
# The body file is the last file the run makes before it reads: wait for it
# (a bounded wait, so that a parser that never gets there fails the test).
body=
tries=0
while [ -z "$body" ] && [ $tries -lt 3000 ]; do
  body=$(ls -l "/proc/$pid/fd" 2>/dev/null | grep -o '/tmp/zv[^ ]*' | head -n 1)
  [ -n "$body" ] || sleep 0.01
  tries=$((tries + 1))
done
[ -n "$body" ] || echo "no body file"
[ -e "$dir/out.vem" ] && [ -e "$dir/strings.tmp" ] && echo "files made"
kill -"$sig" "$pid"
wait "$pid"
echo "status=$?"
exec 3<&-
for f in "$dir/out.vem" "$dir/strings.tmp" "$body"; do
  if [ -e "$f" ]; then echo "left: $f"; fi
done
echo done
