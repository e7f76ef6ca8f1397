/* Loops: for, while and do-while, counting up and down, with break and
   continue.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: n1 n2 n3 n4
*/
#include <stdint.h>

volatile uint8_t n1, n2, n3;
volatile uint16_t n4;

int main(void) {
  uint8_t i, j;
  for (i = 0; i < 20; i++) n1 += 3;
  i = 10;
  while (i != 0) {
    i--;
    if (i == 5) continue;
    n2++;
  }
  j = 0;
  do {
    j += 2;
    if (j > 30) break;
  } while (j != 100);
  n3 = j;
  for (i = 0; i < 200; i++) n4 += i;
  return 0;
}
