/* A flexible array member at the end of a structure: the structure's size
   leaves it out, and it is reached through a pointer into a buffer.
RUN: %runc %s
RESULT: size data total
*/
#include <stdint.h>
#include "../corpus/Inputs/stop.h"

struct packet {
    uint8_t length;
    uint8_t kind;
    uint8_t body[];
};

volatile uint8_t size;
volatile uint8_t data[6];
volatile uint16_t total;
uint8_t store[8];

int main(void)
{
    struct packet *p = (struct packet *)store;
    size = sizeof(struct packet);
    p->length = 4;
    p->kind = 0xA5;
    for (uint8_t i = 0; i < p->length; i++)
        p->body[i] = i * 7 + 1;
    total = 0;
    for (uint8_t i = 0; i < p->length; i++)
        total += p->body[i];
    for (uint8_t i = 0; i < 6; i++)
        data[i] = store[i];
    STOP();
}
