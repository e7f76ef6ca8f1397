/* Pointers assigned to wider pointers, and constants read by name, on the
   18F4X128: the absolute table above 64K makes the pointers that reach it
   three bytes wide. */
typedef unsigned char uint8_t;

#ifndef NOABS
const uint8_t far3[4] @ 0x12000 = {0xf1, 0xf2, 0xf3, 0xf4};
#endif
const uint8_t tab[4] = {1, 2, 3, 4};
uint8_t acc[2];
uint8_t big[300];
const uint8_t *c1;
const uint8_t *c3;
const uint8_t *m2;
uint8_t *b1;
uint8_t *w2;
volatile uint8_t r[4];
volatile uint8_t which = 1;

int main(void)
{
    c1 = which ? tab + 1 : tab + 2;
    r[1] = tab[2];
#ifndef NOABS
    c3 = which ? far3 : tab;
    c3 = c1;
    r[0] = *c3;
#endif
    b1 = which ? acc : acc + 1;
    w2 = which ? big : big + 1;
    w2 = b1;
    r[2] = *w2;
    m2 = which ? (const uint8_t *)acc : tab;
    m2 = c1;
    r[3] = *m2;
#ifndef NOABS
    c1 = 0;
    c3 = c1;
    r[0] = c3 == 0;
#endif
    for (;;)
        ;
}
