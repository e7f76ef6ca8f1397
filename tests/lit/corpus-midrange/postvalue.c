/* The old value of a post-increment or post-decrement of an element whose
   address is a constant (a[2]--, s.w++) or known only at run time
   (a[k]--, (*p)++), for bytes, words and 32-bit values, stored and
   compared: the value read is the one before the change, and the object
   is changed once.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: ab aw al sv r8 r16 r32 hits
*/
#include <stdint.h>

struct s {
    uint8_t c;
    uint16_t w;
};
uint8_t ab[4] = {5, 0, 7, 255};
uint16_t aw[3] = {500, 0, 0xFFFF};
uint32_t al[2] = {0x10000UL, 0};
struct s sv = {3, 0x1FF};
volatile uint8_t r8[5], hits, k = 2;
volatile uint16_t r16[3];
volatile uint32_t r32;

int main(void) {
  uint8_t *pb = &ab[0];
  uint16_t *pw = &aw[0];
  r8[0] = ab[2]--;
  r8[1] = ab[3]++;
  if (ab[1]-- == 0)
    hits |= 1;
  r8[2] = sv.c--;
  r8[3] = ab[k]--;
  r8[4] = (*pb)++;
  r16[0] = aw[2]++;
  if (aw[1]-- == 0)
    hits |= 2;
  r16[1] = sv.w++;
  r16[2] = (*pw)--;
  r32 = al[k - 2]--;
  return 0;
}
