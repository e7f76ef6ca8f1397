/* A hybrid program: the recursive function is reentrant, the others keep
   compiled frames. */
volatile unsigned int tri @ 0x100;
volatile unsigned char total @ 0x102;
volatile unsigned int twice @ 0x104;
__reentrant unsigned int triangle(unsigned int n) {
  unsigned int t;
  if (n == 0) return 0;
  t = triangle(n - 1);
  t += n;
  return t;
}
unsigned char fill(unsigned char base) {
  unsigned char buf[4];
  unsigned char i;
  unsigned char s;
  for (i = 0; i < 4; i++) buf[i] = base + i;
  s = 0;
  for (i = 0; i < 4; i++) s += buf[i];
  return s;
}
unsigned int dbl(unsigned int v) { return v + v; }
int main(void) {
  tri = triangle(12);
  total = fill(10);
  twice = dbl(tri);
  return 0;
}
