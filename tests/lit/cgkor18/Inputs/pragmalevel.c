/* The interrupt-level pragma lets the function serve the low priority
   itself: only the high priority gets a copy, which a call through the
   pointer reaches by the one trampoline. */
#pragma interrupt_level 1
unsigned char mix(unsigned char a, unsigned char b) { return a + b; }
unsigned char (*op)(unsigned char, unsigned char);
volatile unsigned char x, y, z;
void __interrupt(high_priority) hi(void) { x = op(x, 1); }
void __interrupt(low_priority) lo(void) { y = op(y, 1); }
int main(void) {
  op = mix;
  for (;;)
    z = op(z, 1);
}
