/* Pointers that may reach program memory or RAM: constant tables and
   arrays in RAM read through one parameter, advanced and indexed;
   constant pointers walked over tables of bytes, words and longs.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: mixsum r lsum
*/
#include <stdint.h>

static const uint8_t tab[5] = {9, 8, 7, 6, 5};
static uint8_t ram[5] = {1, 2, 3, 4, 5};
static const uint16_t wtab[3] = {1000, 2000, 3000};
static const uint32_t ltab[3] = {0x01020304ul, 0xA0B0C0D0ul, 70000ul};
volatile uint16_t mixsum;
volatile uint32_t lsum;
volatile uint8_t r[6];

static uint8_t rd(const uint8_t *p, uint8_t i) { return p[i]; }

int main(void) {
  const uint8_t *c;
  const uint16_t *wp;
  const uint32_t *lp;
  uint8_t i;
  for (i = 0; i < 5; i++) mixsum += rd(tab, i) * 3 + rd(ram, i);
  c = tab;
  c += 2;
  r[0] = *c;
  c = ram;
  r[1] = c[4];
  r[2] = *++c;
  wp = wtab;
  mixsum += wp[2];
  wp++;
  r[3] = *wp >> 4;
  r[4] = c != 0;
  r[5] = wp == &wtab[1];
  for (lp = ltab; lp != ltab + 3; lp++) lsum += *lp;
  return 0;
}
