/* rand and srand: pseudo-random numbers from 0 to RAND_MAX, by a linear
   congruential generator over 32 bits; the sequence starts as after
   srand(1). */
#include <stdlib.h>

static unsigned long rand_state = 1;

int rand(void) {
  rand_state = rand_state * 1103515245UL + 12345UL;
  return (int)((rand_state >> 16) & RAND_MAX);
}

void srand(unsigned int seed) { rand_state = seed; }
