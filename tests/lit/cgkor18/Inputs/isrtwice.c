/* Two high-priority interrupt functions on a chip with one vector each. */
volatile unsigned char hits @ 0x70;
void __interrupt(high_priority) first(void) { hits++; }
void __interrupt(high_priority) second(void) { hits--; }
int main(void) { return 0; }
