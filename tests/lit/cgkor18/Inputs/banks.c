/* Stores to objects at fixed addresses, coming back to a after d. */
volatile unsigned char a @ 0x100;
volatile unsigned char b @ 0x101;
volatile unsigned char c @ 0x200;
volatile unsigned char d @ 0x300;
int main(void) {
  a = 1; b = 2; c = 3; d = 4; a = 5;
  while (b != 7) b = 7;
  c = 8;
  return 0;
}
