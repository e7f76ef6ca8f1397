/* The old value of a post-increment or post-decrement of an element whose
   address is a constant (a[2]--, s.m++) or is known only at run time
   (a[k]--, (*p)++), for bytes, words and 32-bit values: stored
   (r = a[2]--), compared (if (a[1]-- == 0)) and passed (f(a[3]++)); the
   value read is the one before the change, and the object is changed
   once.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: ab aw al sv r8 r16 r32 hits got8 got16 got32
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct s {
    uint8_t c;
    uint16_t w;
    uint32_t l;
};
uint8_t ab[4] = {5, 0, 7, 255};
uint16_t aw[4] = {500, 0, 700, 0xFFFF};
uint32_t al[4] = {70000UL, 0, 0x10000UL, 0xFFFFFFFFUL};
struct s sv = {3, 0x1FF, 0x00FFFFFFUL};
volatile uint8_t r8[6], hits, got8, k = 2;
volatile uint16_t r16[6], got16;
volatile uint32_t r32[6], got32;

void take8(uint8_t x) { got8 = (uint8_t)(got8 + x); }
void take16(uint16_t x) { got16 = (uint16_t)(got16 + x); }
void take32(uint32_t x) { got32 = got32 + x; }

int main(void)
{
    uint8_t *pb = &ab[0];
    uint16_t *pw = &aw[0];
    uint32_t *pl = &al[0];
    r8[0] = ab[2]--;
    r8[1] = ab[3]++;
    if (ab[1]-- == 0)
        hits |= 1;
    take8(ab[0]++);
    r8[2] = sv.c--;
    r8[3] = ab[k]--;
    r8[4] = (*pb)++;
    r16[0] = aw[2]--;
    r16[1] = aw[3]++;
    if (aw[1]-- == 0)
        hits |= 2;
    take16(aw[0]++);
    r16[2] = sv.w++;
    r16[3] = aw[k]--;
    r16[4] = (*pw)--;
    r32[0] = al[2]--;
    r32[1] = al[3]++;
    if (al[1]-- == 0)
        hits |= 4;
    take32(al[0]++);
    r32[2] = sv.l++;
    r32[3] = al[k]--;
    r32[4] = (*pl)--;
    STOP();
}
