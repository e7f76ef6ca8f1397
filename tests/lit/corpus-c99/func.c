/* __func__ names the function it stands in: its characters, its length
   and the terminating zero.  Not in main: the host side of the comparison
   renames main.
RUN: %runc %s
RESULT: name len other
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile char name[8];
volatile uint8_t len;
volatile char other[6];

static void probe(void)
{
    for (uint8_t i = 0; i < sizeof __func__; i++)
        other[i] = __func__[i];
}

static void walker(void)
{
    const char *p = __func__;
    uint8_t n = 0;
    while (p[n]) {
        name[n] = p[n];
        n++;
    }
    len = n + sizeof __func__ * 10;
}

int main(void)
{
    walker();
    probe();
    STOP();
}
