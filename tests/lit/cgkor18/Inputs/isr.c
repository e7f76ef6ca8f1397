/* A high-priority interrupt function alone: its code stands at the vector. */
extern volatile unsigned char INTCON @ 0xFF2;
volatile unsigned char hits @ 0x70;
void __interrupt(high_priority) hi(void) {
  hits++;
  INTCON &= 0xFD; /* INT0IF */
}
int main(void) {
  hits = 0;
  INTCON = 0x90; /* GIE, INT0IE */
  for (;;)
    ;
}
