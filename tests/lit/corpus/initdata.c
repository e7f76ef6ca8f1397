/* Initialised globals of every width, an initialised array and structure,
   and globals that start cleared, read before anything writes them.
RUN: %runc %s
RESULT: r
*/
#include <stdint.h>
#include "Inputs/stop.h"

uint8_t i8 = 0x5A;
int16_t i16 = -1234;
uint16_t table[5] = { 1, 10, 100, 1000, 10000 };
struct {
    uint8_t a;
    int16_t b;
} st = { 7, -7 };
uint8_t zero8;
uint16_t zero16[3];
volatile uint16_t r[6];

int main(void)
{
    uint8_t i;
    r[0] = i8;
    r[1] = (uint16_t)i16;
    r[2] = 0;
    for (i = 0; i < 5; i++)
        r[2] += table[i];
    r[3] = st.a + (uint16_t)st.b;
    r[4] = zero8 + zero16[0] + zero16[1] + zero16[2];
    r[5] = table[i8 & 3];
    STOP();
}
