/* Pointers to constant data: a one-byte pointer into a small table of
   constants (the small constant model), that pointer widened into a
   pointer that also reaches RAM, and a const char * that points now to a
   string in program memory and now to a RAM array, read byte by byte
   through the same code.
RUN: %runc %s
RESULT: picked joined lengths
*/
#include <stdint.h>
#include "Inputs/stop.h"

static const char digits[] = "0123456789abcdef";
static const char upper[] = "0123456789ABCDEF";
volatile char picked[6];
volatile char joined[12];
volatile uint8_t lengths[3];
volatile uint8_t which = 1;

static uint8_t length(const char *s)
{
    uint8_t n = 0;
    while (*s++ != '\0')
        n++;
    return n;
}

static uint8_t append(uint8_t at, const char *s)
{
    while (*s != '\0')
        joined[at++] = *s++;
    return at;
}

int main(void)
{
    char ram[4];
    const char *table = which ? upper : digits;
    const char *either;
    uint8_t i, at;
    for (i = 0; i < 6; i++)
        picked[i] = table[(uint8_t)(i * 3 + 1)];
    ram[0] = 'x';
    ram[1] = 'y';
    ram[2] = '\0';
    either = which ? ram : "none";
    at = append(0, either);
    at = append(at, "-");
    either = table + 10;
    at = append(at, either);
    joined[at] = '\0';
    lengths[0] = length(ram);
    lengths[1] = length("four");
    lengths[2] = length(table);
    STOP();
}
