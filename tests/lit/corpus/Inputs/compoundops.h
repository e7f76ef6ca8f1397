/* Compound assignments on integers of one width in the frame of a
   reentrant function: OPS and LEVELS name the two functions, ws and wu
   are the signed and unsigned types of the width, ALLBITS its mask and
   TOPBIT its highest bit.  Each operator has an operand in a temporary
   or a constant, the shifts go by one, the multiply goes through its
   run-time routine, and LEVELS keeps the updated value across a
   recursive call. */
ws OPS(ws l, ws x, wu m, int16_t k) {
  wu u = m;
  l += x;
  l <<= 1;
  u |= (wu)l;
  l -= 12345L;
  u &= ALLBITS ^ (TOPBIT >> 4);
  u ^= m;
  l *= k;
  u >>= 1;
  l >>= 2;
  l += 1;
  l -= 1;
  return l + (ws)(u & (ALLBITS >> 1));
}

/* the value updated in place at each level, then combined below */
wu LEVELS(wu acc, uint8_t n) {
  wu mine = acc;
  mine <<= 1;
  mine += n;
  mine |= TOPBIT;
  if (n != 0) mine ^= LEVELS(mine >> 3, n - 1);
  return mine & ALLBITS;
}
