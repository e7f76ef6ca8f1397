/* A product of two longs: the multiply routine comes from the library. */
volatile unsigned long a, b, c;
void main(void) { c = a * b; }
