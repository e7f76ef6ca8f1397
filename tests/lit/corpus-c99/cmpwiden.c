/* Comparisons of a widened truth value or narrow integer with a constant:
   the range the comparison is decided on is that of the value the
   conversions carry (0 and 1 for a truth value widened to int and then to
   long), not that of the type in between ((long)(int)(z != 0) < 0L was
   taken as true).  A comparison so decided is also an operand of
   arithmetic on truth values.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: bits chars mixed
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"
volatile int z = 0, one = 1;
volatile unsigned char uc = 200;
volatile signed char sc = -100;
volatile uint32_t bits, chars;
volatile int16_t mixed;
uint64_t wide[2] = {7, 8};

static int16_t product(int16_t a, int16_t b) { return a * b; }

static void decided(int16_t p, uint16_t q)
{
    mixed = (int16_t)(mixed * 3 + ((q || p) & ((product(p, 0) > wide[0]) <= 65535UL)));
}

#define BIT(n, e) (bits |= (uint32_t)((e) ? 1 : 0) << (n))
#define CHR(n, e) (chars |= (uint32_t)((e) ? 1 : 0) << (n))

int main(void) {
  BIT(0, (z != 0) < 0L);
  BIT(1, (z == 0) > 1L);
  BIT(2, (one != 0) <= 0L);
  BIT(3, (one != 0) >= 1L);
  BIT(4, (z != 0) >= 0L);
  BIT(5, (one == 1) < 2L);
  BIT(6, (z != 0) > -1L);
  BIT(7, (one != 0) == 2L);
  BIT(8, (one != 0) != 2L);
  BIT(9, (z != 0) < 1L);
  BIT(10, (one != 0) > 0L);
  BIT(11, (long)(z == 0) <= 1L);
  BIT(12, (long long)(one != 0) < 0LL);
  BIT(13, (unsigned long)(z != 0) > 1UL);
  CHR(0, (long)uc < 0L);
  CHR(1, (long)uc > 255L);
  CHR(2, (long)uc >= 200L);
  CHR(3, (long)(int)uc <= 255L);
  CHR(4, (long)(int)sc < -128L);
  CHR(5, (long)(int)sc >= -128L);
  CHR(6, (long)(int)sc > 127L);
  CHR(7, (long)(int)sc < 0L);
  CHR(8, (long)(unsigned)uc < 0L);
  decided(3, 0);
  decided(0, 0);
  decided(0, 9);
  STOP();
}
