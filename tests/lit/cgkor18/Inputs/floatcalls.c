/* Multiplies, divides, compares and converts volatile floating-point values, then loops forever. */
volatile float f, g; volatile double d, e; volatile long l; volatile unsigned char c;
void main(void) {
  f = f * g;
  d = d / e;
  l = (long)f;
  f = l;
  c = d < e;
  d = f;
  for (;;) continue;
}
