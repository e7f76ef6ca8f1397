#!/bin/sh
# Starts `libvor r lib.lib fifo.obj` in directory $1 on a FIFO nobody
# writes, waits until its new library exists, sends SIGTERM and prints the
# status and the files of the directory other than the fixtures.
cd "$1" || exit 1
rm -f fifo.obj
mkfifo fifo.obj
libvor r lib.lib fifo.obj &
pid=$!
n=0
while [ -z "$(ls | grep '^libvor')" ] && [ $n -lt 500 ]; do
  sleep 0.01
  n=$((n + 1))
done
kill -TERM $pid
wait $pid
echo "status=$?"
rm -f fifo.obj
echo "left:"
ls | grep -v -e '\.obj$' -e '^lib\.lib$' -e '^saved\.lib$'
exit 0
