/* Every operation that calls a run-time routine: multiply, divide and
   modulus of each width and signedness, shifts by a variable, and the
   floating-point arithmetic, comparisons and conversions of float and
   double; 64-bit ones in C99. */
volatile signed char sc, sc2;
volatile unsigned char uc, uc2;
volatile int i, i2;
volatile unsigned u, u2;
volatile __int24 t, t2;
volatile __uint24 ut, ut2;
volatile long l, l2;
volatile unsigned long ul, ul2;
volatile float f, g;
volatile double d, e;
volatile unsigned char c;
#if __STDC_VERSION__ >= 199901L
volatile long long ll, ll2;
volatile unsigned long long ull, ull2;
#endif

void main(void) {
  sc = sc * sc2; sc = sc / sc2; sc = sc % sc2;
  uc = uc * uc2; uc = uc / uc2; uc = uc % uc2;
  i = i * i2; i = i / i2; i = i % i2; i = i << uc; i = i >> uc;
  u = u * u2; u = u / u2; u = u % u2; u = u >> uc;
  t = t * t2; t = t / t2; t = t % t2; t = t << uc; t = t >> uc;
  ut = ut * ut2; ut = ut / ut2; ut = ut % ut2; ut = ut >> uc;
  l = l * l2; l = l / l2; l = l % l2; l = l << uc; l = l >> uc;
  ul = ul * ul2; ul = ul / ul2; ul = ul % ul2; ul = ul >> uc;
  f = f + g; f = f - g; f = f * g; f = f / g; f = -f;
  d = d + e; d = d - e; d = d * e; d = d / e; d = -d;
  c = f < g; c = f == g; c = d >= e; c = d != e;
  f = sc; f = uc; f = i; f = u; f = t; f = ut; f = l; f = ul;
  d = sc; d = uc; d = i; d = u; d = t; d = ut; d = l; d = ul;
  sc = f; uc = f; i = f; u = f; t = f; ut = f; l = f; ul = f;
  i = d; l = d; ul = d;
  d = f; f = d;
#if __STDC_VERSION__ >= 199901L
  ll = ll * ll2; ll = ll / ll2; ll = ll % ll2; ll = ll << uc; ll = ll >> uc;
  ull = ull * ull2; ull = ull / ull2; ull = ull % ull2; ull = ull >> uc;
  f = ll; f = ull; d = ll; d = ull; ll = f; ull = d;
#endif
  for (;;) continue;
}
