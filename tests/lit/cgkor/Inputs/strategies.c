#include <stdint.h>
volatile uint8_t r;
void direct(uint8_t v) {
#pragma switch direct
  switch (v) {
    case 3: r = 1; break;
    case 5: r = 2; break;
    default: r = 3;
  }
}
void timed(uint8_t v) {
#pragma switch time
  switch (v) {
    case 0: r = 4; break;
    case 1: r = 5; break;
    default: r = 6;
  }
}
void ranged(uint8_t v) {
#pragma switch rangetable
  switch (v) {
    case 1: r = 4; break;
    case 5: r = 5; break;
    default: r = 6;
  }
}
/* r goes from 0 to 3, then to 6 and 6, so each call takes its default. */
int main(void) { direct(r); timed(r); ranged(r); return 0; }
