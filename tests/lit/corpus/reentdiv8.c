/* Byte division and remainder in functions on the software stack:
   unsigned and signed, by constants and by variables (parameters in the
   frame, globals, and the result of another byte operation), every sign
   of dividend and divisor, a divisor larger than the dividend, and nested
   quotients and remainders whose partial results wait in temporaries.
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RESULT: q
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t q[24];
uint8_t ua, ub;
int8_t sa, sb;

uint8_t udiv(uint8_t a, uint8_t b) { return a / b; }
uint8_t umod(uint8_t a, uint8_t b) { return a % b; }
int8_t sdiv(int8_t a, int8_t b) { return a / b; }
int8_t smod(int8_t a, int8_t b) { return a % b; }
uint8_t udivk(uint8_t a) { return a / 10; }
uint8_t umodk(uint8_t a) { return a % 10; }
int8_t sdivk(int8_t a) { return a / -3; }
int8_t smodk(int8_t a) { return a % 3; }
uint8_t kdivu(uint8_t b) { return 251 / b; }
uint8_t udivg(uint8_t a) { return a / ub + a % ub; }
uint8_t unest(uint8_t a, uint8_t b) { return a / b / (uint8_t)(a % b + 1); }
int8_t snest(int8_t a, int8_t b)
{
    int8_t t = a % b;
    return a / b - t / 2;
}

int main(void)
{
    ua = 200;
    ub = 7;
    sa = -100;
    sb = 7;
    q[0] = udiv(ua, ub);
    q[1] = umod(ua, ub);
    q[2] = sdiv(sa, sb);
    q[3] = smod(sa, sb);
    q[4] = sdiv(sa, -sb);
    q[5] = smod(-sa, -sb);
    q[6] = sdiv(-sa, sb);
    q[7] = smod(sa, -sb);
    q[8] = udivk(ua);
    q[9] = umodk(ua);
    q[10] = sdivk(sa);
    q[11] = smodk(sa);
    q[12] = kdivu(ub);
    q[13] = udivg(ua);
    q[14] = unest(ua, ub);
    q[15] = snest(sa, sb);
    q[16] = udiv(255, 1);
    q[17] = umod(5, 200);
    q[18] = sdiv(-128, 1);
    q[19] = smod(127, -128);
    q[20] = sdiv(-128, 3);
    q[21] = umod(ua, 1);
    STOP();
}
