/* Two interrupt functions, each serving a source of its own through the
   vector table of the 18F4X128; the other sources stay unassigned. */
extern volatile unsigned char INTCON @ 0x3FF2;
volatile unsigned char ext @ 0x70;
volatile unsigned char ticks @ 0x71;
void __interrupt(irq(INT0)) on_ext(void) {
  ext++;
  INTCON &= 0xFD; /* INT0IF */
}
void __interrupt(irq(TMR0)) on_tick(void) {
  ticks += 2;
  INTCON &= 0xFB; /* TMR0IF */
}
int main(void) {
  ext = 0;
  ticks = 0;
  INTCON = 0xB0; /* GIE, TMR0IE, INT0IE */
  for (;;)
    ;
}
