/* Results go to objects at fixed addresses that the test reads back. */
volatile unsigned char in @ 0x100;
volatile unsigned char out1 @ 0x101;
volatile unsigned char out2 @ 0x102;
volatile unsigned char out3 @ 0x200;

int main(void) {
  unsigned char x = 5;
  unsigned char y;
  if (in == 3) {
    y = 2;
    out3 = 1;
  } else {
    y = 2;
    out3 = 9;
  }
  out1 = x + 1;
  out2 = y;
  if (in == 4)
    out3 = 7;
  else
    out3 = 7;
  goto done;
  out3 = 99;
done:
  return 0;
}
