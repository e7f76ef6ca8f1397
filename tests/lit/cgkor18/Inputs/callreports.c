/* A call chain main -> both -> twice beside a leaf thrice called from
   main: twice lies below both in the compiled stack, and thrice shares its
   base with both. */
volatile unsigned char n @ 0x70;
volatile unsigned char r @ 0x71;
volatile unsigned char s @ 0x72;
unsigned char twice(unsigned char v) {
  unsigned char t = v + v;
  return t;
}
unsigned char thrice(unsigned char v) { return v + 3; }
unsigned char both(unsigned char v) { return twice(v) + 1; }
void main(void) {
  n = 5;
  r = both(n);
  s = thrice(n);
}
