/* 32-bit multiply, divide and modulus calls in the arguments of other
   such calls, where the optimiser split the argument's store into a
   store and compound assignments of the parameter (n = a; n &= b * c):
   each calling value is evaluated before the first store, since the
   routines' parameter areas share their addresses.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r0 r1 r2 r3 r4 r5
*/
#include <stdint.h>
#include "Inputs/stop.h"

int8_t int8_0;
int8_t int8_1;
uint8_t uint8_0;
uint8_t uint8_1;
int16_t int16_0;
int16_t int16_1;
uint16_t uint16_0;
uint16_t uint16_1;
int32_t int32_0;
int32_t int32_1;
uint32_t uint32_0;
uint32_t uint32_1;
volatile uint16_t r0;
volatile int32_t r1;
volatile uint8_t r2;
volatile int32_t r3;
volatile uint8_t r4;
volatile uint8_t r5;

int main(void)
{
    int8_1 = 0;
    int16_1 = -1;
    int32_0 = -1793994698L;
    int32_1 = 1L;
    uint32_0 = 2147483648UL;
    r0 = (uint16_t)(int32_t)((int32_t)((int32_t)(uint32_t)((uint32_t)int32_1 * (uint32_t)int8_1) & (int32_t)(uint32_t)((uint32_t)uint32_0 * (uint32_t)int32_0)) / (int32_t)(((int32_t)int16_1 & 0x7F) + 1));
    int8_0 = 1;
    int16_1 = 1;
    uint16_0 = 65535U;
    int32_0 = (-2147483647L - 1);
    uint32_0 = 2147483648UL;
    r1 = (int32_t)(uint32_t)(uint32_t)((uint32_t)((int16_t)((int16_t)uint32_0 & (int16_t)int32_0) >= (int16_t)uint16_0) * (uint32_t)((uint32_t)((uint16_t)int8_0 > (uint16_t)1L) ^ (uint32_t)((uint32_t)32768U % (uint32_t)((uint32_t)int16_1 | 1))));
    int8_1 = 1;
    int16_1 = 16987;
    uint16_0 = 61489U;
    int32_0 = 1L;
    uint32_0 = 2147483648UL;
    uint32_1 = 2732737546UL;
    r2 = (uint8_t)(uint32_t)((uint32_t)((uint32_t)((uint32_t)uint32_1 % (uint32_t)((uint32_t)uint16_0 | 1)) | (uint32_t)((uint32_t)int32_0 <= (uint32_t)int8_1)) % (uint32_t)((uint32_t)((uint16_t)(uint16_t)((uint16_t)3853 + (uint16_t)int16_1) >= (uint16_t)((uint16_t)uint16_0 ^ (uint16_t)uint32_0)) | 1));
    int8_0 = -128;
    int16_0 = -14875;
    int32_0 = (-2147483647L - 1);
    uint32_0 = 1UL;
    uint32_1 = 1159778319UL;
    r3 = (int32_t)(int32_t)((int32_t)((int32_t)(uint32_t)((uint32_t)uint32_1 * (uint32_t)int8_0) ^ (int32_t)((int32_t)uint32_0 | (int32_t)int16_0)) / (int32_t)(((int32_t)(uint32_t)(~(uint32_t)((uint32_t)int32_0 >> 6)) & 0x7F) + 1));
    int8_0 = -123;
    int16_0 = 0;
    uint32_1 = 4294967295UL;
    r4 = (uint8_t)(uint32_t)((uint32_t)uint32_1 % (uint32_t)((uint32_t)(uint32_t)((uint32_t)(uint32_t)((uint32_t)int8_0 + (uint32_t)3545451832UL) + (uint32_t)((uint32_t)int16_0 % (uint32_t)((uint32_t)2147483648UL | 1))) | 1));
    int8_0 = -123;
    int16_0 = 0;
    uint32_1 = 4294967295UL;
    r5 = (uint8_t)(uint32_1 % ((((uint32_t)int8_0 + (uint32_t)3545451832UL) + ((uint32_t)int16_0 % (uint32_t)2147483649UL)) | 1));
    STOP();
}
