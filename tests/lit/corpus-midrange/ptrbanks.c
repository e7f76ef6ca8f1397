/* Two-byte pointers to RAM: pointers that reach objects in banks 0 and 1
   and in banks 2 and 3 (their high byte chooses the pair of banks), read
   and written through at every width, advanced, subtracted and compared;
   one-byte pointers widened into two-byte parameters, a null pointer
   widened and compared.
RUN: %runc-2a08 %s
RESULT: a w lv big1 big2 hw hl r eq diff
*/
#include <stdint.h>

volatile uint8_t a[10];
volatile uint16_t w[4];
volatile uint8_t big1[40];
volatile uint8_t big2[40];
/* only banks 2 and 3 have room for these */
volatile uint16_t hw[44];
volatile uint32_t hl[22];
volatile uint32_t lv[3];
volatile uint8_t r[8];
volatile uint8_t eq;
volatile int16_t diff;

static uint8_t sum(volatile uint8_t *p, uint8_t n) {
  uint8_t s = 0;
  while (n--) s += *p++;
  return s;
}

static void fill(volatile uint8_t *p, uint8_t n, uint8_t v) {
  uint8_t i;
  for (i = 0; i < n; i++) p[i] = v + i;
}

static void setw(volatile uint16_t *p, uint16_t v) {
  *p = v;
  p[1] = v + 1;
}

static uint16_t getword(volatile uint16_t *p) { return *p + p[1]; }

static void setl(volatile uint32_t *p, uint32_t v) { *p = v; }

int main(void) {
  volatile uint8_t *p;
  volatile uint16_t *q;
  uint8_t n = 0;
  fill(a, 10, 1);
  fill(big1, 40, 2);
  fill(big2, 40, 3);
  fill((volatile uint8_t *)&hw[30], 20, 4);
  r[0] = sum(a, 10);
  r[1] = sum(big2, 40);
  r[2] = sum(big1 + 5, 20) + sum((volatile uint8_t *)hw + 61, 3);
  setw(w, 1000);
  setw(&hw[5], 2000);
  setl(&lv[1], 0x12345678ul);
  setl(&hl[20], 0x9abcdef0ul);
  hl[21] = hl[20] + 1;
  r[3] = getword(&hw[5]) == 4001;
  r[4] = getword(w) & 0xff;
  p = &big2[3];
  *p = 77;
  eq = (p == &big2[3]) | (p != big2) << 1 | (p > big2) << 2 | (p < big2) << 3;
  p = (volatile uint8_t *)&hl[2];
  *p += 5;
  p[1] |= 0x80;
  q = hw;
  while (q != &hw[20]) {
    *q = n++;
    q++;
  }
  diff = &hw[17] - q;
  r[5] = q != 0;
  q = 0;
  r[6] = q == 0;
  return 0;
}
