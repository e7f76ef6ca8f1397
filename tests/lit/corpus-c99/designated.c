/* Designated initialisers of static objects: array indexes out of order,
   a range left zero, nested member and index designators, a designator
   followed by positional values, and a local static one.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: table pts copy
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct point {
    int16_t x;
    int16_t y;
};

struct shape {
    uint8_t kind;
    struct point corner[2];
};

volatile uint8_t table[8] = {[5] = 50, [1] = 10, 11, [7] = 70};
volatile struct shape pts = {.corner[1].y = -3, .kind = 4, .corner[0] = {.y = 7, .x = 6}};
volatile struct point copy;

int main(void)
{
    static struct point origin = {.y = 300, .x = -300};
    copy = origin;
    table[0] = table[1] + table[2];
    STOP();
}
