/* A program with globals, a loop, a call, a configuration pragma, an
   interrupt function and a sprintf call into a global buffer. */
#include <stdio.h>

#pragma config LVP = OFF

volatile unsigned char ticks;
char buf[64];
volatile int done;

/* The 18F4X128 takes its interrupts through a vector table: its
   interrupt functions name their sources. */
#ifdef _18F4X128
void __interrupt(irq(TMR0)) isr(void)
#else
void __interrupt(high_priority) isr(void)
#endif
{
  ++ticks;
}

static int scale(int v)
{
  return v * 3 - 1;
}

int main(void)
{
  int i;
  int total = 0;
  for (i = 0; i < 4; ++i)
    total += scale(i);
  sprintf(buf, "%d|%u|%x|%X|%s|%c|%%|%5d|%-4d|", -total, 40000u, 0xbeefu, 0xbeefu, "ok", 'Z', 42,
          -7);
  done = 1;
  for (;;)
    ;
}
