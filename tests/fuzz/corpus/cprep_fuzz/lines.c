/* Mixes blank runs, a skipped group, includes, a split macro call and an assembler block. */
a



b






c
#if 0
skipped
#endif
d
#include "inc/one.h"
e
f
#include "inc/one.h"
g
#define CALL(x) x
CALL(1,
  2)
h
#asm
  movlw 0FFh ; LED





  nop
#endasm
i
#pragma X
