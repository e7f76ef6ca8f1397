/* Shifts by a count held in memory, a count of 0 included: the count runs
   down in PRODL, which the compiled stack has. */
typedef unsigned char u8;
typedef unsigned int u16;
typedef signed char s8;
typedef int s16;
volatile u8 n @ 0x100;
volatile u8 a @ 0x101;
volatile s8 b @ 0x102;
volatile u16 w @ 0x104;
volatile s16 v @ 0x106;
volatile u8 z @ 0x108;
int main(void) {
  n = 3;
  a = 0x81; a = a << n;
  b = -64; b = b >> n;
  w = 0x1234; w = w << n;
  v = -4096; v = v >> n;
  n = 0; z = 0x55; z = z << n;
  return 0;
}
