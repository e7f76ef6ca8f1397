/* Loops, joins and calls around tracked locals: constants that reach a
   read are replaced, the rest keeps its stores. */
typedef unsigned char u8;
typedef unsigned int u16;
volatile u8 o1 @ 0x100;
volatile u16 o2 @ 0x102;
volatile u8 o3 @ 0x104;
volatile u8 o4 @ 0x105;
u8 sum(u8 n) { u8 s = 0; u8 i; for (i = 0; i < n; i++) s += i; return s; }
u16 pick(u8 k) { u16 r; if (k > 3) r = 100; else r = 200; return r + k; }
u8 chain(u8 a) { u8 b = a + 1; u8 c = b + 1; u8 d; d = c; if (a == 0) d = 9; return d; }
int main(void) {
  u8 x = 4, y;
  o1 = sum(5);
  o2 = pick(2) + pick(7);
  y = x;
  if (o1 == 10) y = y + 1;
  o3 = chain(3) + y;
  o4 = chain(0);
  return 0;
}
