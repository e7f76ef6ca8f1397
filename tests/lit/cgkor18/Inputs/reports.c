/* A pointer with seven targets (the six objects and the null pointer), an
   automatic pointer with two, main and a high-priority interrupt function
   as the roots of the call graphs. */
int a, b, c, d, e, f;
int *p;
volatile unsigned char n @ 0x70;
void __interrupt(high_priority) hi(void) { p = &a; }
int main(void) {
  int *q;
  if (n == 0) p = &a;
  else if (n == 1) p = &b;
  else if (n == 2) p = &c;
  else if (n == 3) p = &d;
  else if (n == 4) p = &e;
  else p = &f;
  q = n == 9 ? &a : &b;
  return *p + *q;
}
