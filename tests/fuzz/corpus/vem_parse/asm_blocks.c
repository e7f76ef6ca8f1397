

/*
 * Places assembler blocks at file scope and inside a function, with line markers between them.
 */
# 1 "blocks.c"

# 1
#asm
GLOBAL _counter
#endasm 
int counter;
void f(void)
{

# 7
#asm
  nop

#endasm
# 18
#asm
  movlw 1

#endasm
# 0 "blocks.h"
#asm
  bsf 3,1

#endasm
# 20 "blocks.c"
#asm
 clrf 3
#endasm 
asm("movwf _counter");
asm("movwf %0" : "=r" (counter) : [in] "r" (counter) : "w");
}
