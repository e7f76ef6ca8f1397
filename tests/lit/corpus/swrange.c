/* A switch whose cases come in runs (several labels on one statement),
   with fall-through between cases and a default in the middle.
RUN: %runc %s
RUN: %runc-O0 %s
RESULT: cls acc
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint8_t cls[40];
volatile uint16_t acc;

int main(void)
{
    uint8_t c;
    acc = 0;
    for (c = 0; c < 40; c++) {
        switch (c) {
        case 1: case 2: case 3: case 4:
            cls[c] = 1;
            break;
        case 10: case 11: case 12:
            cls[c] = 2;
            acc += c;
            /* falls through */
        case 13:
            cls[c] += 10;
            break;
        default:
            cls[c] = 0;
            break;
        case 20: case 21: case 22: case 23: case 24: case 25:
            cls[c] = 3;
            acc += 100;
            break;
        case 39:
            cls[c] = 4;
        }
    }
    STOP();
}
