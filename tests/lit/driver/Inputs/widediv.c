/* 32- and 24-bit quotients and remainders, signed and unsigned, through the
   run-time routines: operands of both signs, the widest magnitudes, and a
   divisor of 0, for which the routines give an unsigned quotient with every
   bit set, a signed quotient of -1 (1 for a negative dividend) and the
   dividend as the remainder.  The results are stored in the order of the
   operand tables. */
typedef __int24 s24;
typedef __uint24 u24;
#define N 8
volatile long la[N] = {100000, -100000, 100000, -100000, 2147483647, -2147483647 - 1, 12345, -12345};
volatile long lb[N] = {7, 7, -7, -7, 65536, 3, 0, 0};
volatile unsigned long ua[N] = {100000, 0xFFFFFFFF, 0x80000000, 0x12345678, 7, 0xFFFFFFFF, 12345, 0};
volatile unsigned long ub[N] = {7, 1, 0x80000001, 0x1234, 0x10000000, 0xFFFFFFFF, 0, 0};
volatile s24 ta[N] = {100000, -100000, 100000, -100000, 8388607, -8388607 - 1, 1234, -1234};
volatile s24 tb[N] = {7, 7, -7, -7, 256, 3, 0, 0};
volatile u24 va[N] = {100000, 0xFFFFFF, 0x800000, 0x123456, 7, 0xFFFFFF, 1234, 0};
volatile u24 vb[N] = {7, 1, 0x800001, 0x12, 0x100000, 0xFFFFFF, 0, 0};
volatile long lq[N], lr[N];
volatile unsigned long uq[N], ur[N];
volatile s24 tq[N], tr[N];
volatile u24 vq[N], vr[N];
volatile s24 tp;
volatile u24 vp;
volatile unsigned char done;

void main(void) {
  unsigned char i;
  for (i = 0; i != N; ++i) {
    lq[i] = la[i] / lb[i];
    lr[i] = la[i] % lb[i];
    uq[i] = ua[i] / ub[i];
    ur[i] = ua[i] % ub[i];
    tq[i] = ta[i] / tb[i];
    tr[i] = ta[i] % tb[i];
    vq[i] = va[i] / vb[i];
    vr[i] = va[i] % vb[i];
  }
  /* 24-bit products, signed and unsigned */
  tp = ta[1] * tb[0];
  vp = va[0] * vb[3];
  done = 1;
  for (;;)
    ;
}
