/* Several run-time routine calls in one expression: the result of each
   multiply, divide or modulus must survive the calls made after it, for
   32- and 64-bit values of both signs and for floats, stored to plain and
   to volatile destinations (a volatile destination keeps one store, so
   the whole expression is evaluated before it).  The plain results are
   copied to volatile ones, which the program writes for the outside
   world.  A function whose argument calls it is one of the operands.
   Also built for the 18F3K64 and the 18F4X128, whose access RAM ends
   at 0x5F, so that more of the data lies in numbered banks.
RUN: %runc %s
RUN: %runc-O0 %s
RUN: %runc --chip=18F3K64 %s
RUN: %runc-O0 --chip=18F3K64 %s
RUN: %runc --chip=18F4X128 %s
RESULT: rq ruq vq vuq vq2 rl rul vl vul rfa:f32 vfa:f32 fb:f32
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

int32_t w;
uint32_t uw;
int64_t s;
uint64_t u;
float f, g;
int32_t q;
uint32_t uq;
volatile int32_t vq;
volatile uint32_t vuq;
int64_t l;
uint64_t ul;
volatile int64_t vl;
volatile uint64_t vul;
float fa;
volatile float vfa;
volatile float fb;
volatile int32_t vq2;
volatile int32_t rq;
volatile uint32_t ruq;
volatile int64_t rl;
volatile uint64_t rul;
volatile float rfa;

int32_t scale(int32_t v, int32_t k)
{
    return v / k + v % k;
}

int main(void)
{
    w = -123456;
    uw = 4000000000u;
    s = -1234567890123LL;
    u = 0x0123456789ABCDEFULL;
    f = 2.5f;
    g = -0.375f;
    q = w * 1003 + w / 12345 - w % 12345;
    uq = uw * 7u + uw / 1000u - uw % 999u;
    vq = w / 7 * (w % 1000) + w / 3;
    vuq = uw / 3u + uw % 65521u * (uw / 100000u);
    l = s * 1003 + s / 12345 - s % 12345;
    ul = u * 1000003u + u / 12345u - u % 12345u;
    vl = s / 98765 - s % 98765 * 1000000 + s * -77;
    vul = u / 3u * (u % 1000u) + u / 7u;
    fa = f * g + f / g - g * g;
    vfa = (f + g) * (f - g) / (f * 4.0f);
    vq2 = scale(scale(w, 10), 7) * 3 + scale(w, 9) / 5 - w % 77;
    fb = (float)(w / 100) * f + (float)(uw % 1000u) / g;
    rq = q;
    ruq = uq;
    rl = l;
    rul = ul;
    rfa = fa;
    STOP();
}
