/* Conditional branches that lead to the next block anyway: the branches
   go, the calls in their conditions stay. */
typedef unsigned char u8;
volatile u8 seen @ 0x100;
u8 mark(void) { seen = seen + 1; return seen; }
int main(void) {
  seen = 0;
  if (mark()) { } else { }
  if (mark() == 3) goto next;
next:
  return 0;
}
