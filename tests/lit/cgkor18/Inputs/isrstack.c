/* Both priorities on the software stack: each interrupt function calls the
   same reentrant function on its own stack while the main line calls it
   on the main stack.  INT0 is a high-priority source, INT1 a low one. */
extern volatile unsigned char RCON @ 0xFD0;
extern volatile unsigned char INTCON @ 0xFF2;
extern volatile unsigned char INTCON3 @ 0xFF0;
volatile unsigned char hits @ 0x70;
volatile unsigned char lows @ 0x71;
volatile unsigned char spins @ 0x72;
unsigned char bump(unsigned char v, unsigned char by) { return v + by; }
void __interrupt(high_priority) hi(void) {
  hits = bump(hits, 1);
  INTCON &= 0xFD; /* INT0IF */
}
void __interrupt(low_priority) lo(void) {
  lows = bump(lows, 2);
  INTCON3 &= 0xFE; /* INT1IF */
}
int main(void) {
  hits = 0;
  lows = 0;
  spins = 0;
  RCON |= 0x80;   /* IPEN */
  INTCON3 = 0x08; /* INT1IE, INT1IP clear: low priority */
  INTCON = 0xD0;  /* GIEH, GIEL, INT0IE */
  while (spins != 200) spins = bump(spins, 1);
  for (;;)
    ;
}
