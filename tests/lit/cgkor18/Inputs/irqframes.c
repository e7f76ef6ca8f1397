/* An interrupt function and main, each calling a leaf of its own: the
   interrupt graph takes the bottom of the compiled stack, main's graph
   lies above it. */
typedef unsigned char u8;
volatile u8 out @ 0x100;
u8 bump(u8 v) { u8 w = v + 1; return w; }
u8 twice(u8 v) { u8 w = v + v; return w; }
void __interrupt(irq(TMR0)) on_timer(void) { out = bump(out); }
void main(void) { out = twice(3); }
