/* A branch and a loop: with coverage on, every block sets its bit and the
   program still computes the same result. */
volatile unsigned char out @ 0x100;
unsigned char pick(unsigned char v) {
  if (v > 3)
    return v - 3;
  return v + 10;
}
void main(void) {
  unsigned char i, sum = 0;
  for (i = 0; i < 6; i++)
    sum += pick(i);
  out = sum;
}
