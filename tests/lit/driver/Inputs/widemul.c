/* 32-bit products, signed and unsigned, which the code generator hands to
   the run-time routine ___lmul. */
volatile long x = 100000, y = -7, z;
volatile unsigned long ux = 0x12345678, uy = 0x9ABCDEF1, uz;
volatile unsigned char done;

void main(void) {
  z = x * y;
  uz = ux * uy;
  done = 1;
  for (;;)
    ;
}
