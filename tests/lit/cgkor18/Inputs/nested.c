/* Calls with byte and word parameters and results: a byte result comes
   back in W, a word result in the callee's parameter area; nested calls
   pass several parameters; two leaf functions called only from main share
   the base of their frames. */
typedef unsigned char u8;
typedef unsigned int u16;
volatile u8 r1 @ 0x100;
volatile u16 r2 @ 0x102;
volatile u16 r3 @ 0x104;
volatile u16 r4 @ 0x106;
volatile u8 seen @ 0x108;
void mark(void) { seen = seen + 1; }
u8 add3(u8 a, u8 b, u8 c) { u8 t = a + b; return t + c; }
u16 wide(u16 x, u8 k) { return x + k; }
u16 twice(u16 v) { return wide(v, 3) + wide(v, 4); }
u16 leafa(u16 p) { u16 q = p + 1; return q; }
u16 leafb(u16 p) { u16 q = p + 2; return q; }
int main(void) {
  seen = 0;
  mark();
  r1 = add3(1, 2, add3(3, 4, 5));
  r2 = twice(1000) + 1;
  r3 = leafa(300);
  r4 = leafb(r3);
  mark();
  return 0;
}
