/* The functions of a program that runs integers of one width on the
   software stack: ws and wu are the signed and unsigned types of the
   width, WMASK a pattern of alternate bits as wide.  Parameters are
   pushed beside narrower ones, autos live in the frame, results come back
   in btemp, values are kept in the frame while further calls run,
   recursion keeps each level's value in its own frame, and the multiply,
   divide, modulus and shift routines are called from a reentrant
   function. */
ws diff3(ws a, int8_t b, ws c) {
  ws t = a - b;
  return t - c;
}

ws mul(ws a, ws b) { return a * b; }

/* n + (n - d) + (n - 2d) + ..., one level per step */
wu tri(wu n, wu d) {
  if (n < d) return n;
  return n + tri(n - d, d);
}

/* the first call's result kept in the frame while the second call runs */
ws keep(ws a, ws b) {
  ws x = diff3(a, 3, b);
  ws y = mul(b, -3);
  return x - y;
}

/* n! by a multiply of the width at each level */
wu fact(uint8_t n) {
  wu rest;
  if (n < 2) return 1;
  rest = fact(n - 1);
  return rest * n;
}

ws quot(ws a, ws b) { return a / b; }

ws rem(ws a, ws b) { return a % b; }

wu shl(wu v, uint8_t k) { return v << k; }

ws sar(ws v, uint8_t k) { return v >> k; }

/* a value passed down, shifted and mixed with the pattern, and the
   level's own count added on the way back */
wu mix(wu v, uint8_t depth) {
  wu local = (v >> 1) ^ WMASK;
  if (depth != 0) local = mix(local, depth - 1) + depth;
  return local;
}
