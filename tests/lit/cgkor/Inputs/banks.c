/* An object of bank 0, one of bank 1 and an external one whose address
   only the linker knows (defined in an assembly module of the program),
   each stored to twice. */
#include <stdint.h>

bank0 volatile uint8_t zero0;
bank1 volatile uint8_t one1;
extern volatile uint8_t faraway;

void f(void) {
  zero0 = 1;
  one1 = 2;
  one1 = 3;
  faraway = 4;
  faraway = 5;
}

int main(void) {
  f();
  return 0;
}
