#!/bin/sh
# A ZEP compiler driver that answers --target-help with the marker lines
# the front end reads (and something on standard error, which must not
# show).
echo "zep-gcc: asked for $*" >&2
cat <<'HELP'
Target specific options:
The following options are target specific:
  -mmcu=MCU      Select the target MCU.
  -mrelax        Relax branches.
Assembler options
  -mno-skip-bug  not shown
Known MCU names:
  zep1 ZM328 zm644
  zm1284
Linker options
  zm9999
HELP
