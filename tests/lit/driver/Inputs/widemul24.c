/* 24-bit products, unsigned and signed, which the code generator hands to
   the run-time routine ___tmul: its returned value is read only by the
   call the rewrite makes, none of the program's own. */
volatile __uint24 t = 1000, u = 77, v;
volatile __int24 x = -100000, y = 7, z;
volatile unsigned char done;

void main(void) {
  v = t * u;
  z = x * y;
  done = 1;
  for (;;)
    ;
}
