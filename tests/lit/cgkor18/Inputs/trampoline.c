/* Functions called through pointers at several interrupt levels: "mix"
   from the main line and from both priorities, "twice" from the main line
   and the low priority, "thrice" from the two priorities only; "direct"
   is called by name from every level.  Each level runs its own copy of a
   function, whose parameters and autos are its own: the main line checks
   every result while the interrupts call the same functions.  INT0 is a
   high-priority source, INT1 a low one. */
extern volatile unsigned char RCON @ 0xFD0;
extern volatile unsigned char INTCON @ 0xFF2;
extern volatile unsigned char INTCON3 @ 0xFF0;
volatile unsigned char hisum @ 0x70;
volatile unsigned char losum @ 0x71;
volatile unsigned char spins @ 0x72;
volatile unsigned char bad @ 0x73;
volatile unsigned char hiextra @ 0x74;
volatile unsigned char loextra @ 0x75;
unsigned char mix(unsigned char a, unsigned char b) {
  unsigned char s = a;
  unsigned char i;
  for (i = 0; i < 4; i++) s = s + b;
  return s;
}
unsigned char twice(unsigned char a, unsigned char b) {
  unsigned char s = a;
  s = s + b;
  s = s + b;
  return s;
}
unsigned char thrice(unsigned char a, unsigned char b) {
  unsigned char s = a;
  s = s + b;
  s = s + b;
  s = s + b;
  return s;
}
unsigned char direct(unsigned char a) { return a + 1; }
unsigned char (*op)(unsigned char, unsigned char);
unsigned char (*op2)(unsigned char, unsigned char);
unsigned char (*op3)(unsigned char, unsigned char);
void __interrupt(high_priority) hi(void) {
  hisum = op(hisum, 1);
  hiextra = op3(hiextra, 1);
  hiextra = direct(hiextra);
  INTCON &= 0xFD; /* INT0IF */
}
void __interrupt(low_priority) lo(void) {
  losum = op(losum, 2);
  losum = op2(losum, 1);
  loextra = op3(loextra, 2);
  loextra = direct(loextra);
  INTCON3 &= 0xFE; /* INT1IF */
}
int main(void) {
  unsigned char r;
  op = mix;
  op2 = twice;
  op3 = thrice;
  hisum = 0;
  losum = 0;
  hiextra = 0;
  loextra = 0;
  spins = 0;
  bad = 0;
  RCON |= 0x80;   /* IPEN */
  INTCON3 = 0x08; /* INT1IE, INT1IP clear: low priority */
  INTCON = 0xD0;  /* GIEH, GIEL, INT0IE */
  while (spins != 100) {
    r = op(spins, 3);
    if (r != (unsigned char)(spins + 12)) bad++;
    r = op2(spins, 5);
    if (r != (unsigned char)(spins + 10)) bad++;
    if (direct(spins) != (unsigned char)(spins + 1)) bad++;
    spins++;
  }
  for (;;)
    ;
}
