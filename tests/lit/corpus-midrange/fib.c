/* Fibonacci numbers in words, in a loop and in a table.
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RESULT: f20 tab
*/
#include <stdint.h>

volatile uint16_t f20;
volatile uint16_t tab[10];

static uint16_t fib(uint8_t n) {
  uint16_t a = 0, b = 1, t;
  while (n != 0) {
    t = a + b;
    a = b;
    b = t;
    n--;
  }
  return a;
}

int main(void) {
  uint8_t i;
  f20 = fib(20);
  for (i = 0; i < 10; i++) tab[i] = fib(i);
  return 0;
}
