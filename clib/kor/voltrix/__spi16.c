/* __spi16.c: the serial link of the VOLTRIX debugger on the enhanced
   mid-range cores, compiled into every program built for that debugger
   beside its data channel (__dc16.c).  The debugger drives the link itself;
   the program needs nothing of it yet, so the module declares only the type
   that names its content. */
typedef unsigned char __spi16_t;
