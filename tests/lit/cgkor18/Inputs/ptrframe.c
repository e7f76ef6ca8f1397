/* A reentrant function's pointer in its frame given the values of
   one-byte pointers of two kinds. */
typedef unsigned char uint8_t;
const uint8_t tab[4] = {1, 2, 3, 4};
uint8_t acc[2];
const uint8_t *c1;
uint8_t *b1;
const uint8_t *volatile g2;
volatile uint8_t which = 1;

void keep(uint8_t k)
{
    const uint8_t *p;
    p = c1;
    if (k)
        p = b1;
    g2 = p;
}

int main(void)
{
    c1 = which ? tab + 1 : tab + 2;
    b1 = which ? acc : acc + 1;
    keep(which);
    for (;;)
        ;
}
