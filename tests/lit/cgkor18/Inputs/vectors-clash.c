/* Interrupt functions that contend for the entries of the vector table:
   two defaults, two functions for RC1 and a function that serves nothing. */
void __interrupt(irq(default)) first(void) {}
void __interrupt(irq(default)) second(void) {}
void __interrupt(irq(RC1)) rc_a(void) {}
void __interrupt(irq(RC1)) rc_b(void) {}
void __interrupt(high_priority) idle(void) {}
int main(void) { return 0; }
