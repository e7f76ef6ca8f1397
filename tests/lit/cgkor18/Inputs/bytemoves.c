/* Byte moves the KOR18 rules choose over bit loops and carries. */
volatile unsigned long l, l2;
volatile unsigned int w;
volatile unsigned char c, r8, i;
volatile unsigned char src[16];
volatile unsigned int ws[8];
volatile int wi;

void upper(void) { r8 = (unsigned char)(l >> 16); }
void lshift(void) { l2 = l << 8; }
void rshift(void) { l2 = l >> 24; }
void wshift(void) { w = w << 8; }
void element(void) { r8 = src[i]; }
/* The index is computed as int, so i = 255 would give 256 rather than wrap to 0; i must stay at or
   below 14. */
void nextelement(void) { r8 = src[i + 1]; }
void word(void) { w = ws[i]; }
void onebit(void) {
  if (c & 0x80) r8 = 1;
}
/* Both casts cut the result to a byte before it widens to int: c = 0x81 gives 0x02, not 0x102. */
void choose(void) { wi = c ? (unsigned char)(c << 1) : (unsigned char)(c ^ 7); }
void topbit(void) {
  if (l & 0x80000000UL) r8 = 2;
}
void lowbit(void) { l2 |= 1; }
void shl1(void) { l2 <<= 1; }
void shr12(void) { l2 = l >> 12; }
/* The cast drops bit 31, leaving bits 23 to 30: 0xBF800000 shifts to 0x17F and gives 0x7F. */
void expo(void) { r8 = (unsigned char)(l >> 23); }
void sign(void) { r8 = (unsigned char)(l >> 31); }
void inplace8(void) { l2 <<= 8; }
int main(void) {
  inplace8();
  sign();
  expo();
  shr12();
  topbit();
  lowbit();
  shl1();
  upper();
  lshift();
  rshift();
  wshift();
  element();
  nextelement();
  word();
  onebit();
  choose();
  return 0;
}
