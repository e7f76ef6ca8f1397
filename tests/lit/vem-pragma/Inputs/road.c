/* A small KOR18 program: configuration words, interrupt functions,
   inline assembly and named sections. */
#pragma config FOSC = HSHP, PLLCFG = OFF, FCMEN = OFF
#pragma config WDTEN=OFF, PWRTEN = ON, BORV = 250

#define __CONFIG(x) __config("__CONFIG", "kor18", x)
#define __PROG_CONFIG(n, v) __config("__PROG_CONFIG", "kor18", n, v)
__CONFIG("LVP_OFF_4L & XINST_OFF_4L");
__PROG_CONFIG(1, 0x0201);

volatile unsigned char ticks;
__section("logdata") unsigned char log_buf[8];

__section("fastcode") void log_tick(unsigned char v)
{
    /* The mask keeps the index within the 8 bytes: v = 9 goes to log_buf[1]. */
    log_buf[v & 7] = v;
}

void __interrupt(irq(TMR0)) on_timer(void)
{
    ticks++;
    asm("bcf INTCON,2");
}

void __interrupt(irq(RC1), low_priority) on_serial(void)
{
#asm
    /* Assembly names the C global ticks with a leading underscore; this overwrites the count
       on_timer keeps. */
    movf RCREG,w
    movwf _ticks
#endasm
}

int main(void)
{
    unsigned char last = 0;
    for (;;) {
        if (ticks != last) {
            /* Reads ticks again, so an interrupt since the test is included; several ticks between
               passes give one log entry. */
            last = ticks;
            log_tick(last);
        }
        asm("clrwdt");
    }
}
