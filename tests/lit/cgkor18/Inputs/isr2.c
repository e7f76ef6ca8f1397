/* Both priorities: the high-priority vector jumps to its body. */
volatile unsigned char hits @ 0x70;
volatile unsigned char lows @ 0x71;
void __interrupt(high_priority) hi(void) { hits++; }
void __interrupt(low_priority) lo(void) { lows++; }
int main(void) {
  for (;;)
    ;
}
