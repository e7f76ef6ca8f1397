#!/bin/sh
# Runs the preprocessor and the parser over every C source of a directory,
# in name order, and prints for each source its numbered messages and the
# parser's exit status.  A file NAME.opt beside NAME.c holds extra parser
# options.
cd "$1" || exit 2
for src in *.c; do
  base=${src%.c}
  opts=
  [ -f "$base.opt" ] && opts=$(cat "$base.opt")
  echo "== $src"
  cprep "$src" "$base.pre" || echo "cprep failed"
  # shellcheck disable=SC2086
  vem --cfgdata=disabled $opts "$base.pre" "$base.vem" 2> "$base.err"
  status=$?
  grep ': ([0-9][0-9]*) ' "$base.err"
  echo "status $status"
done
