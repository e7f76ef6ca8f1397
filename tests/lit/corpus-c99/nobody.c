/* The plain command line, zv8-cc -mcpu=18F2A64 t.c: gcc's default level
   -O0 reaches the code generator as --opt=none.
RUN: %runc-O0 %s
RESULT: v
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t v[4];

int main(void)
{
    for (uint8_t i = 0; i < 4; i++)
        v[i] = i * 3 + 1;
    STOP();
}
