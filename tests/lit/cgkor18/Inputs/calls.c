/* A function called from main and from an interrupt function, a recursive
   function, a function whose address is stored but that is never called,
   and one that is neither called nor has its address taken. */
int shared(int v) { return v + 1; }
int fact(int n) { return n ? n * fact(n - 1) : 1; }
void handler(void) { }
void never(void) { }
void (*hook)(void) = handler;
volatile int out;
void __interrupt(irq(TMR0)) on_timer(void) { out = shared(out); }
void main(void) { out = shared(2) + fact(3); }
