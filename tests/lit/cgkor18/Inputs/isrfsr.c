/* A high-priority interrupt function whose code needs W, STATUS and FSR0
   only: it counts each request in a byte that it reaches through a
   pointer.  The main line stores through a pointer of its own while
   the requests come, so that an FSR0 the interrupt changed would send a store to the
   interrupt's byte. */
extern volatile unsigned char INTCON @ 0xFF2;
volatile unsigned char hits @ 0x70;
unsigned char counted[2] @ 0x72;
unsigned char marks[2] @ 0x74;
unsigned char *volatile where;
unsigned char *volatile mark;
void __interrupt(high_priority) hi(void) {
  hits++;
  *where += 1;
  INTCON &= 0xFD; /* INT0IF */
}
int main(void) {
  unsigned int i;
  where = &counted[1];
  counted[1] = 0;
  mark = &marks[1];
  hits = 0;
  INTCON = 0x90; /* GIE, INT0IE */
  for (i = 0; i < 400; ++i)
    *mark = 0x55;
  for (;;)
    ;
}
