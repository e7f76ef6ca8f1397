/* An array of structures indexed by a variable, and a structure holding
   an array.
RUN: %runc %s
RESULT: items inv
*/
#include <stdint.h>
#include "Inputs/stop.h"

struct item {
    uint8_t id;
    uint16_t price;
    uint8_t qty;
};

struct inventory {
    uint16_t total;
    uint8_t counts[4];
};

volatile struct item items[4];
volatile struct inventory inv;

int main(void)
{
    uint8_t i;
    for (i = 0; i < 4; i++) {
        items[i].id = i + 1;
        items[i].price = 250 * (i + 1);
        items[i].qty = 3 - i;
    }
    inv.total = 0;
    for (i = 0; i < 4; i++) {
        inv.total += items[i].price * items[i].qty;
        inv.counts[i] = items[i].qty + items[3 - i].id;
    }
    STOP();
}
