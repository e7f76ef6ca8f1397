/* A block that never runs: with coverage on, the bits of the blocks that
   ran are set and its own bit stays clear.  The loop's block comes after
   blocks that the optimiser removed, so its index is not its position. */
volatile unsigned char out @ 0x100;
volatile unsigned char in @ 0x101;
void main(void) {
  unsigned char i;
  out = 0;
  if (in == 7)
    out = 1;
  for (i = 0; i < 3; i++)
    out += i;
}
