/* The value of a post-decrement, a post-increment, a pre-increment and a
   compound assignment on an element of an array or a member of a
   structure that nothing else reads: the object is read for the value,
   so it is no unused variable, and the value is the element's own.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: r
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

volatile uint16_t r[6];
uint8_t a[4] = {1, 2, 3, 4};
struct pair {
    uint8_t m;
    uint16_t w;
} s = {7, 300};
uint32_t big[2] = {5, 70000};
uint8_t cleared[3];
int16_t neg[2] = {-5, -9};

int main(void)
{
    r[0] = a[2]--;
    r[1] = s.w++;
    r[2] = (uint16_t)++big[1];
    r[3] = (a[1] -= 1);
    r[4] = cleared[1]++;
    r[5] = (uint16_t)(neg[1] -= 3);
    STOP();
}
