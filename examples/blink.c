/* Toggle a port bit on a KOR18 device. */
#define LED_MASK 0x01

volatile unsigned char PORTB;

static void delay(unsigned int n)
{
    while (n--)
        ;
}

void main(void)
{
    for (;;) {
        PORTB ^= LED_MASK;
        delay(1000);
    }
}
