/* Switches under every strategy the source can ask for: the exclusive-or
   chain, the table of long jumps indexed by the value (direct), the goto
   tables after a computed jump over all 256 values (jumptable), over the
   range from 0 (rangetable, locatedrange) and two words per value
   (spacedrange); a word switch split by its high byte; each run over
   values below, inside, between and above the cases, the results folded
   into one sum per strategy in the order of the values (the 16F84A has
   68 bytes of RAM).
RUN: %runc-2a08 %s
RUN: %runc-84a %s
RUN: %runc-2a08 --driver-option=--opt=speed %s
RUN: %runc-84a --driver-option=--opt=space %s
RESULT: simple direct jump range spaced located word
*/
#include <stdint.h>

volatile uint16_t simple, direct, jump, range, spaced, located, word;

static uint16_t fold(uint16_t sum, uint16_t v) {
  sum <<= 1;
  return sum + v;
}

static uint8_t probes[12] = {0, 1, 2, 3, 4, 5, 7, 9, 10, 100, 200, 255};

static uint8_t bySimple(uint8_t v) {
  switch (v) {
    case 1: return 10;
    case 3: return 30;
    case 4: return 40;
    case 200: return 77;
    default: return 99;
  }
}

static uint8_t byDirect(uint8_t v) {
#pragma switch direct
  switch (v) {
    case 2: return 21;
    case 3: return 31;
    case 5: return 51;
    case 9: return 91;
    default: return 7;
  }
}

static uint8_t byJumptable(uint8_t v) {
#pragma switch jumptable
  switch (v) {
    case 1: return 12;
    case 4: return 42;
    case 10: return 102;
    case 255: return 250;
    default: return 8;
  }
}

static uint8_t byRangetable(uint8_t v) {
#pragma switch rangetable
  switch (v) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 5;
    case 7: return 9;
    default: return 11;
  }
}

static uint8_t bySpacedrange(uint8_t v) {
#pragma switch spacedrange
  switch (v) {
    case 0: return 13;
    case 1: return 17;
    case 5: return 19;
    default: return 23;
  }
}

static uint8_t byLocatedrange(uint8_t v) {
#pragma switch locatedrange
  switch (v) {
    case 0: return 29;
    case 4: return 31;
    case 9: return 37;
    default: return 41;
  }
}

static uint16_t byWord(uint16_t v) {
  switch (v) {
    case 0x0001: return 1000;
    case 0x0100: return 2000;
    case 0x01FF: return 3000;
    case 0x8000: return 4000;
    case 0xFFFF: return 5000;
    default: return 6;
  }
}

static uint16_t wordProbes[8] = {0, 1, 0x100, 0x101, 0x1FF, 0x8000, 0xFFFF, 0x7FFF};

int main(void) {
  uint8_t i;
  for (i = 0; i < 12; i++) {
    uint8_t v = probes[i];
    simple = fold(simple, bySimple(v));
    direct = fold(direct, byDirect(v));
    jump = fold(jump, byJumptable(v));
    range = fold(range, byRangetable(v));
    spaced = fold(spaced, bySpacedrange(v));
    located = fold(located, byLocatedrange(v));
  }
  for (i = 0; i < 8; i++) word = fold(word, byWord(wordProbes[i]));
  return 0;
}
