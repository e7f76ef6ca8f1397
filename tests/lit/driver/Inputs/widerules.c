/* Values that a chain of in-place rules keeps in the temporary area, and
   counting loops on the value of a decrement. */
volatile unsigned int w = 0x4321, wa = 1, wr;
volatile __uint24 t = 0x654321, ta = 1, tr;
volatile unsigned long l = 0x87654321, la = 1, lr;
volatile unsigned char n = 5, k, m;
unsigned char plain = 3;
volatile unsigned char loops, done;

void main(void) {
  unsigned char c = 4;
  wr = (w << 1) | wa;
  tr = (t << 1) | ta;
  lr = (l << 1) | la;
  do {
    k++;
  } while (--n);
  do {
    loops++;
  } while (--c);
  do {
    loops++;
  } while (--plain);
  m = (n = 9) + 1;
  done = 1;
  for (;;)
    ;
}
