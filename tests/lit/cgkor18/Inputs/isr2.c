/* Both priorities: the high-priority vector jumps to its body.  INT1 is
   made a low-priority source. */
extern volatile unsigned char RCON @ 0xFD0;
extern volatile unsigned char INTCON @ 0xFF2;
extern volatile unsigned char INTCON3 @ 0xFF0;
volatile unsigned char hits @ 0x70;
volatile unsigned char lows @ 0x71;
void __interrupt(high_priority) hi(void) { hits++; }
void __interrupt(low_priority) lo(void) {
  lows++;
  INTCON3 &= 0xFE; /* INT1IF */
}
int main(void) {
  lows = 0;
  RCON |= 0x80;   /* IPEN */
  INTCON3 = 0x08; /* INT1IE, INT1IP clear: low priority */
  INTCON = 0xC0;  /* GIEH, GIEL */
  for (;;)
    ;
}
