/* The interrupt-level pragma lets the function serve the high priority
   itself: only the low priority gets a copy.  A high-priority request
   that arrives while the low-priority copy runs calls the function
   through the pointer as well, and must not enter the interrupted copy,
   whose parameters and autos would be overwritten: the low-priority
   function checks its result.  The main line calls the function only
   before the interrupts are enabled.  INT0 is a high-priority source,
   INT1 a low one. */
extern volatile unsigned char RCON @ 0xFD0;
extern volatile unsigned char INTCON @ 0xFF2;
extern volatile unsigned char INTCON3 @ 0xFF0;
volatile unsigned char hisum @ 0x70;
volatile unsigned char losum @ 0x71;
volatile unsigned char bad @ 0x72;
volatile unsigned char first @ 0x73;
#pragma interrupt_level 2
unsigned char mix(unsigned char a, unsigned char b) {
  unsigned char s = a;
  unsigned char i;
  for (i = 0; i < 16; i++) s = s + b;
  return s;
}
unsigned char (*op)(unsigned char, unsigned char);
void __interrupt(high_priority) hi(void) {
  hisum = op(hisum, 1);
  INTCON &= 0xFD; /* INT0IF */
}
void __interrupt(low_priority) lo(void) {
  unsigned char r = op(losum, 2);
  if (r != (unsigned char)(losum + 32)) bad++;
  losum = r;
  INTCON3 &= 0xFE; /* INT1IF */
}
int main(void) {
  op = mix;
  hisum = 0;
  losum = 0;
  bad = 0;
  first = op(3, 1);
  RCON |= 0x80;   /* IPEN */
  INTCON3 = 0x08; /* INT1IE, INT1IP clear: low priority */
  INTCON = 0xD0;  /* GIEH, GIEL, INT0IE */
  for (;;)
    ;
}
