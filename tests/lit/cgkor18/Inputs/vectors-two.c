/* Two vector tables: a default function and one for RC1 at the reset
   base, and a function for TX1 entered in both tables. */
void __interrupt(irq(default)) first(void) {}
void __interrupt(irq(RC1)) rc_a(void) {}
void __interrupt(irq(TX1), base(0x8, 0x1000)) tx(void) {}
int main(void) { return 0; }
