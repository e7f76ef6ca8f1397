/* A switch whose two cases do the same (their blocks merge, both cases go
   to one), a dead first store, a loop of calls, and a switch on a
   variable that holds a constant. */
typedef unsigned char u8;
volatile u8 o1 @ 0x100;
volatile u8 o2 @ 0x101;
u8 classify(u8 v) {
  u8 r = 0;
  switch (v) {
  case 1: r = 10; break;
  case 2: r = 10; break;
  case 5: r = 20; break;
  default: r = 30; break;
  }
  return r;
}
int main(void) {
  u8 i, acc = 0, k = 3;
  for (i = 0; i < 7; i++) acc = acc + classify(i);
  o1 = acc;
  switch (k) { case 3: o2 = 33; break; default: o2 = 44; }
  return 0;
}
