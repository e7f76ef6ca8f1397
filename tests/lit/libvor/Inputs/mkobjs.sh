#!/bin/sh
# Assembles every object fixture of this folder into the current directory
# with the assembler core's object writer.  $1: the installation's dat folder.
set -e
here=$(dirname "$0")
for m in a b c none ext; do
  zvasmparse -mcpu=18F2A64 --chipfile="$1/korc-18.ini" -o "$m.obj" "$here/$m.as" > /dev/null
done
