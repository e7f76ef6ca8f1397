/* Nested loops over a small table: a multiplication table summed by rows
   and columns.
RUN: %runc %s
RESULT: rows cols total
*/
#include <stdint.h>
#include "Inputs/stop.h"

volatile uint16_t rows[6], cols[6];
volatile uint16_t total;

int main(void)
{
    uint8_t i, j;
    total = 0;
    for (i = 0; i < 6; i++) {
        rows[i] = 0;
        cols[i] = 0;
    }
    for (i = 0; i < 6; i++)
        for (j = 0; j < 6; j++) {
            uint8_t v = (uint8_t)((i + 1) * (j + 2));
            rows[i] += v;
            cols[j] += v;
            total += v;
        }
    STOP();
}
