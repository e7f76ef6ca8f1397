/* Integer constants take the first type of their suffix's list that holds
   them: values above 32 bits with the suffixes U, L and UL and without a
   suffix are 64-bit constants, decimal and hexadecimal, and keep all their
   bits; the values below stay 32-bit.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: ul lmin ulmax dec hex hexll mixed low32 lshift cmp
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint64_t ul, ulmax, hex, hexll, mixed, lshift;
volatile int64_t lmin, dec;
volatile uint32_t low32;
volatile uint8_t cmp;

int main(void)
{
    ul = 0x1234567800000000UL;
    lmin = -9223372036854775807L - 1;
    ulmax = 18446744073709551615UL;
    dec = 4294967296;
    hex = 0xFFFFFFFFFFFFFFFF;
    hexll = 0x8000000000000000LL;
    mixed = 0x100000000U + 0x80000000L;
    low32 = 0xFFFFFFFFUL + 2;
    lshift = 0x123456789L << 4;
    cmp = (-1 < 4294967296) + (0xFFFFFFFFFFFFFFFFU > 0) * 2 + (5000000000 / 3 == 1666666666) * 4;
    STOP();
}
