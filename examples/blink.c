/* Blink an LED on pin RB0 of a KOR18 device: toggle the pin a number of
   times with a delay in between, and count the toggles, so that a
   simulator run ends and shows what the program did. */
#include <zv.h>

#define LED_MASK 0x01
#define BLINKS 6

unsigned char blinks; /* the toggles made so far */

static void delay(unsigned int n)
{
    while (n--)
        ;
}

void main(void)
{
    TRISB = 0x00; /* port B drives its pins */
    LATB = 0x00;
    for (blinks = 0; blinks < BLINKS; blinks++) {
        LATB ^= LED_MASK;
        delay(1000);
    }
    for (;;) /* done: a main that returned would start the program again */
        ;
}
