/* Addresses passed as variadic arguments of sprintf, where each is stored
   as a two-byte pointer through an address register: string literals, one
   chosen by a condition, the address of a RAM array and of one of its
   elements, mixed with an integer argument.  The buffers must hold what
   the host's sprintf writes.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: out1 out2 out3 out4
*/
#include <stdint.h>
#include <stdio.h>
#include "Inputs/stop.h"

char out1[12], out2[16], out3[16], out4[16];
char word[6] = "hello";
volatile uint8_t seed = 5;

int main(void)
{
    sprintf(out1, "s=%s", "ab");
    sprintf(out2, "%s|%s", seed > 3 ? "big" : "small", seed > 9 ? "big" : "small");
    sprintf(out3, "%s=%s!%d", "key", "val", 42);
    sprintf(out4, "%s/%s", word, &word[2]);
    STOP();
}
