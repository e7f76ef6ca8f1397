/* Frames that no data space can take.  AUTOS: f calls g and each has an
   auto of 2000 bytes, which fits alone, but not with the other one above
   it.  PARAMS: the same with parameters.  TEMPS: an absolute array leaves
   3 bytes of RAM, fewer than the temporaries of f's expression. */
volatile unsigned char out;
#if defined(AUTOS)
void g(void) {
  volatile unsigned char big[2000];
  big[3] = out;
  out = big[3];
}
void f(void) {
  volatile unsigned char big[2000];
  big[3] = out;
  g();
  out = big[3];
}
#elif defined(PARAMS)
struct big {
  unsigned char b[2000];
};
unsigned char g(struct big s) { return s.b[3]; }
unsigned char f(struct big s) { return g(s) + s.b[4]; }
struct big v;
#else
volatile unsigned char fill[0xF6F] @ 0x02;
volatile unsigned int a @ 0xF71, b @ 0xF73, c @ 0xF75, r @ 0xF77;
void f(void) { r = ((a + b) * (b + c)) + ((a + c) * (a - c)) + ((b - a) * (c - b)); }
#endif
int main(void) {
#if defined(PARAMS)
  out = f(v);
#else
  f();
#endif
  for (;;)
    ;
}
