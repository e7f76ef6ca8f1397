#include <zv.h>
#include <stdint.h>

volatile uint8_t ticks, seen;
volatile uint16_t a, b;
uint8_t ring[4];
uint8_t *slot;

/* The handler counts, stores through a pointer (FSR) and clears the
   timer's flag. */
void interrupt isr(void) {
  ticks++;
  *slot = ticks;
  INTCON &= 0xFB;
}

int main(void) {
  uint8_t i;
  slot = &ring[1];
  INTCON = 0xA0;
  for (i = 0; i < 200; i++) {
    a += 3;
    b = b + a;
  }
  INTCON = 0;
  seen = ticks;
  return 0;
}
