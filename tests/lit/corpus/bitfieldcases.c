/* Bit fields of 1 to 8 bits at every place in their byte, reached in each
   way the code generator meets: a global structure, an array element
   indexed by a variable, a structure through a pointer parameter and
   local structures of main and of another function.  One table of operations runs on each: constant and
   variable stores, a field assigned a value computed from itself, from
   another field of its byte and from a call, compound assignments with
   constant, variable and field operands, increments and decrements with
   and without their value used, stores that wrap, and fields read into
   wider and narrower integers, into negative values and into comparisons.
   The plain int field is unsigned on the target (message 369); the host
   builds plain int fields unsigned too.  The fields' values are compared,
   not the structures' bytes: the host lays fields out in its own units.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --driver-option=--stack=reentrant %s
RUN: %runc-O0 --driver-option=--stack=reentrant %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: out wide narrow cmp n
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct bf {
    unsigned a : 1;      /* byte 0, bit 0 */
    unsigned b : 7;      /* byte 0, bits 1-7 */
    unsigned c : 8;      /* byte 1, the whole byte */
    unsigned d : 3;      /* byte 2, bits 0-2 */
    unsigned e : 5;      /* byte 2, bits 3-7 */
    int s : 4;           /* byte 3, bits 0-3 */
    unsigned char u : 7; /* does not fit after s: byte 4, bits 0-6 */
    unsigned char t : 1; /* byte 4, bit 7 */
};

volatile uint16_t out[260];
volatile uint32_t wide[8];
volatile uint8_t narrow[8];
volatile uint8_t cmp[8];
volatile uint8_t n;
volatile uint8_t k = 3;

struct bf g;
struct bf arr[3];

static uint8_t twice(uint8_t v)
{
    return (uint8_t)(v * 2 + 1);
}

static void put(uint16_t v)
{
    out[n] = v;
    n++;
}

/* the same table of operations on the structure X */
#define CASES(X)                                   \
    X.a = 1;                                       \
    X.b = 100;                                     \
    X.c = 200;                                     \
    X.d = 5;                                       \
    X.e = 17;                                      \
    X.s = 6;                                       \
    X.u = 99;                                      \
    X.t = 0;                                       \
    put(X.a + X.b + X.c + X.d + X.e + X.s + X.u);  \
    X.b = X.b + 1;                                 \
    X.c = X.c - 7;                                 \
    X.e = X.e + X.d;                               \
    X.u = twice(X.u);                              \
    X.d = X.a + X.t + 3;                           \
    X.s = X.s ^ 9;                                 \
    X.t = !X.t;                                    \
    put(X.b);                                      \
    put(X.c);                                      \
    put(X.e);                                      \
    put(X.u);                                      \
    put(X.d);                                      \
    put(X.s);                                      \
    put(X.t);                                      \
    X.b += 20;                                     \
    X.c -= 250;                                    \
    X.e |= 8;                                      \
    X.u &= 0x5A;                                   \
    X.d ^= 6;                                      \
    X.s <<= 1;                                     \
    put(X.b);                                      \
    put(X.c);                                      \
    put(X.e);                                      \
    put(X.u);                                      \
    put(X.d);                                      \
    put(X.s);                                      \
    X.c >>= 3;                                     \
    X.b <<= 2;                                     \
    X.a++;                                         \
    X.t--;                                         \
    ++X.e;                                         \
    --X.d;                                         \
    put(X.c);                                      \
    put(X.b);                                      \
    put(X.a);                                      \
    put(X.t);                                      \
    put(X.e);                                      \
    put(X.d);                                      \
    X.e += k;                                      \
    X.c |= k;                                      \
    X.b -= k;                                      \
    X.u ^= k;                                      \
    X.s &= k;                                      \
    put(X.e);                                      \
    put(X.c);                                      \
    put(X.b);                                      \
    put(X.u);                                      \
    put(X.s);                                      \
    X.e += X.d;                                    \
    X.c &= X.b;                                    \
    X.u |= X.e;                                    \
    X.b ^= X.c;                                    \
    put(X.e);                                      \
    put(X.c);                                      \
    put(X.u);                                      \
    put(X.b);                                      \
    X.b = 127;                                     \
    X.b += 1;                                      \
    X.c = 255;                                     \
    X.c++;                                         \
    X.d = 0;                                       \
    X.d--;                                         \
    X.u = 120;                                     \
    X.u += 10;                                     \
    put(X.b);                                      \
    put(X.c);                                      \
    put(X.d);                                      \
    put(X.u);                                      \
    X.e = 9;                                       \
    put(X.e++);                                    \
    put(--X.e);                                    \
    put(X.c++);                                    \
    put(++X.a);                                    \
    put(X.e);                                      \
    put(X.c);                                      \
    put(X.a);                                      \
    X.c = X.e;                                     \
    X.e = X.c;                                     \
    X.b = X.u;                                     \
    X.u = X.b + X.e;                               \
    put(X.c);                                      \
    put(X.e);                                      \
    put(X.b);                                      \
    put(X.u)

/* fields read into wider and narrower integers and compared */
#define READS(X, i)                                \
    X.b = 99;                                      \
    X.c = 250;                                     \
    X.d = 2;                                       \
    X.e = 30;                                      \
    wide[i] = X.c;                                 \
    wide[i + 1] = (uint32_t)X.b * 1000;            \
    narrow[i] = X.c + X.b;                         \
    narrow[i + 1] = X.d - 10;                      \
    put(X.d - 10);                                 \
    put((int16_t)X.d - X.e);                       \
    cmp[i] = (X.b > X.e) + 2 * (X.c == 250) + 4 * (X.d != k) + 8 * (X.e < X.d); \
    cmp[i + 1] = (X.c >= X.b) + 2 * (X.a ? 1 : 0) + 4 * !X.t + 8 * (X.b <= 98)

static void onpointer(struct bf *p)
{
    CASES((*p));
    READS((*p), 4);
}

/* a local structure of a function other than main (a frame on the
   software stack with --stack=reentrant) */
static void onlocal(void)
{
    struct bf s;
    CASES(s);
    READS(s, 6);
}

int main(void)
{
    struct bf l;
    uint8_t i = 2;

    n = 0;
    CASES(g);
    CASES(arr[i]);
    onpointer(&arr[1]);
    CASES(l);
    READS(g, 0);
    READS(l, 2);
    onlocal();
    put(arr[1].b + arr[2].b + g.b + l.b);

    STOP();
}
