/* 32- and 24-bit quotients and remainders, signed and unsigned, through the
   run-time routines: operands of both signs, the widest magnitudes, and a
   divisor of 0, for which the routines give an unsigned quotient with every
   bit set, a signed quotient of -1 (1 for a negative dividend) and the
   dividend as the remainder.  Case k of type x divides xa<k> by xb<k> into
   xq<k> and xr<k>. */
volatile long la0 = 100000L, lb0 = 7, lq0, lr0;
volatile long la1 = -100000L, lb1 = 7, lq1, lr1;
volatile long la2 = 100000L, lb2 = -7, lq2, lr2;
volatile long la3 = -100000L, lb3 = -7, lq3, lr3;
volatile long la4 = 2147483647L, lb4 = 65536L, lq4, lr4;
volatile long la5 = (-2147483647L - 1), lb5 = 3, lq5, lr5;
volatile long la6 = 12345, lb6 = 0, lq6, lr6;
volatile long la7 = -12345, lb7 = 0, lq7, lr7;
volatile unsigned long ua0 = 0x186A0UL, ub0 = 7, uq0, ur0;
volatile unsigned long ua1 = 0xFFFFFFFFUL, ub1 = 1, uq1, ur1;
volatile unsigned long ua2 = 0x80000000UL, ub2 = 0x80000001UL, uq2, ur2;
volatile unsigned long ua3 = 0x12345678UL, ub3 = 0x1234UL, uq3, ur3;
volatile unsigned long ua4 = 7, ub4 = 0x10000000UL, uq4, ur4;
volatile unsigned long ua5 = 0xFFFFFFFFUL, ub5 = 0xFFFFFFFFUL, uq5, ur5;
volatile unsigned long ua6 = 0x3039UL, ub6 = 0, uq6, ur6;
volatile unsigned long ua7 = 0, ub7 = 0, uq7, ur7;
volatile __int24 ta0 = 100000L, tb0 = 7, tq0, tr0;
volatile __int24 ta1 = -100000L, tb1 = 7, tq1, tr1;
volatile __int24 ta2 = 100000L, tb2 = -7, tq2, tr2;
volatile __int24 ta3 = -100000L, tb3 = -7, tq3, tr3;
volatile __int24 ta4 = 8388607L, tb4 = 256, tq4, tr4;
volatile __int24 ta5 = (-8388607 - 1), tb5 = 3, tq5, tr5;
volatile __int24 ta6 = 1234, tb6 = 0, tq6, tr6;
volatile __int24 ta7 = -1234, tb7 = 0, tq7, tr7;
volatile __uint24 va0 = 0x186A0UL, vb0 = 7, vq0, vr0;
volatile __uint24 va1 = 0xFFFFFFUL, vb1 = 1, vq1, vr1;
volatile __uint24 va2 = 0x800000UL, vb2 = 0x800001UL, vq2, vr2;
volatile __uint24 va3 = 0x123456UL, vb3 = 0x12UL, vq3, vr3;
volatile __uint24 va4 = 7, vb4 = 0x100000UL, vq4, vr4;
volatile __uint24 va5 = 0xFFFFFFUL, vb5 = 0xFFFFFFUL, vq5, vr5;
volatile __uint24 va6 = 0x4D2UL, vb6 = 0, vq6, vr6;
volatile __uint24 va7 = 0, vb7 = 0, vq7, vr7;
volatile unsigned char done;

void main(void) {
  lq0 = la0 / lb0;
  lr0 = la0 % lb0;
  lq1 = la1 / lb1;
  lr1 = la1 % lb1;
  lq2 = la2 / lb2;
  lr2 = la2 % lb2;
  lq3 = la3 / lb3;
  lr3 = la3 % lb3;
  lq4 = la4 / lb4;
  lr4 = la4 % lb4;
  lq5 = la5 / lb5;
  lr5 = la5 % lb5;
  lq6 = la6 / lb6;
  lr6 = la6 % lb6;
  lq7 = la7 / lb7;
  lr7 = la7 % lb7;
  uq0 = ua0 / ub0;
  ur0 = ua0 % ub0;
  uq1 = ua1 / ub1;
  ur1 = ua1 % ub1;
  uq2 = ua2 / ub2;
  ur2 = ua2 % ub2;
  uq3 = ua3 / ub3;
  ur3 = ua3 % ub3;
  uq4 = ua4 / ub4;
  ur4 = ua4 % ub4;
  uq5 = ua5 / ub5;
  ur5 = ua5 % ub5;
  uq6 = ua6 / ub6;
  ur6 = ua6 % ub6;
  uq7 = ua7 / ub7;
  ur7 = ua7 % ub7;
  tq0 = ta0 / tb0;
  tr0 = ta0 % tb0;
  tq1 = ta1 / tb1;
  tr1 = ta1 % tb1;
  tq2 = ta2 / tb2;
  tr2 = ta2 % tb2;
  tq3 = ta3 / tb3;
  tr3 = ta3 % tb3;
  tq4 = ta4 / tb4;
  tr4 = ta4 % tb4;
  tq5 = ta5 / tb5;
  tr5 = ta5 % tb5;
  tq6 = ta6 / tb6;
  tr6 = ta6 % tb6;
  tq7 = ta7 / tb7;
  tr7 = ta7 % tb7;
  vq0 = va0 / vb0;
  vr0 = va0 % vb0;
  vq1 = va1 / vb1;
  vr1 = va1 % vb1;
  vq2 = va2 / vb2;
  vr2 = va2 % vb2;
  vq3 = va3 / vb3;
  vr3 = va3 % vb3;
  vq4 = va4 / vb4;
  vr4 = va4 % vb4;
  vq5 = va5 / vb5;
  vr5 = va5 % vb5;
  vq6 = va6 / vb6;
  vr6 = va6 % vb6;
  vq7 = va7 / vb7;
  vr7 = va7 % vb7;
  done = 1;
  for (;;)
    ;
}
