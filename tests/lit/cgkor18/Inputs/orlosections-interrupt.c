/* The older compiler's interrupt pragmas: their records are taken and not
   used. */
#pragma interrupt high_isr save = PRODL, PRODH
void high_isr(void) { }
#pragma interruptlow low_isr
void low_isr(void) { }
volatile unsigned char x;
void main(void) { x = 1; }
