/* Compound assignments on 32- and 24-bit locals of a reentrant function. */
volatile long gl;
volatile unsigned long gu;
volatile __int24 gt;

long f32(long l, long x, unsigned long m) {
  unsigned long u = m;
  l += x;
  l <<= 1;
  u |= m + 1;
  u >>= 1;
  l >>= 1;
  l -= 70000L;
  gu = u;
  return l;
}

__int24 f24(__int24 t, __int24 x) {
  t ^= x;
  t &= 0x7FFF00;
  t >>= 1;
  return t;
}

void main(void) {
  gl = f32(gl, 3, gu);
  gt = f24(gt, 9);
  for (;;)
    continue;
}
