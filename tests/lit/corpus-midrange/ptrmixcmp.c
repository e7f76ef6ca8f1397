/* Pointers of one and two bytes compared with each other (the narrower
   widened to the kind that reaches both target sets), a pointer returned
   from either of two pairs of banks, and pointers converted to integers
   and back.
RUN: %runc-2a08 %s
RESULT: r
*/
#include <stdint.h>
volatile uint8_t a[8];
volatile uint8_t big1[70];
volatile uint8_t big2[70];
volatile uint8_t big3[70];
volatile uint8_t r[8];
static volatile uint8_t *choose(uint8_t k) { return k ? big3 + 1 : a + 2; }
int main(void) {
  volatile uint8_t *p1 = &a[1];
  volatile uint8_t *p2 = choose(1);
  volatile uint8_t *p3 = choose(0);
  uint16_t addr;
  big1[0] = 1; big2[0] = 2;
  r[0] = p1 == p3;
  r[1] = p1 + 1 == p3;
  r[2] = p2 != p1;
  r[3] = p2 > &big3[0];
  *p2 = 9;
  *p3 = 8;
  r[4] = big3[1] + a[2];
  addr = (uint16_t)p2 - (uint16_t)big3;
  r[5] = addr;
  p2 = (volatile uint8_t *)p1;
  r[6] = p2 == &a[1];
  return 0;
}
