/* An absolute array over the whole access bank's RAM: the compiled stack,
   with the parameter area of add, goes to bank 0. */
volatile unsigned char fill[127] @ 0x01;
unsigned long sum;
unsigned long add(unsigned long a, unsigned long b) { return a + b; }
int main(void) {
  sum = add(fill[0], fill[126]);
  for (;;)
    ;
}
