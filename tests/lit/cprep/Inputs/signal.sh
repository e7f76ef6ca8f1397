# signal.sh <dir> <signal> output|listing
# Starts cprep on the FIFO <dir>/fifo (held open here, so cprep waits for
# more input), waits until the file the run must not leave exists, sends the
# signal and reports the exit status and whether the file is gone.
dir=$1 sig=$2 what=$3
exec 3<>"$dir/fifo"
printf 'int a;\n' >&3
rm -f "$dir/out.i"
if [ "$what" = output ]; then
  cprep "$dir/fifo" "$dir/out.i" & pid=$!
  probe() { [ -e "$dir/out.i" ] && file="$dir/out.i"; }
else
  cprep -dM "$dir/fifo" "$dir/out.i" & pid=$!
  # The text of -dM goes to a temporary file on standard output.
  probe() {
    file=$(readlink "/proc/$pid/fd/1" 2>/dev/null)
    case $file in /tmp/zv*) return 0 ;; *) return 1 ;; esac
  }
fi
i=0
until probe; do
  i=$((i + 1))
  [ $i -gt 600 ] && { echo "the run never opened its file"; kill -KILL $pid; exit 1; }
  sleep 0.05
done
kill -$sig $pid
wait $pid
echo "status=$?"
if [ "$what" = output ]; then
  [ -e "$file" ] && echo "output left" || echo "output removed"
else
  [ -e "$file" ] && echo "temporary file left" || echo "temporary file removed"
fi
