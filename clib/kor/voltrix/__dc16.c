/* __dc16.c: the data channel of the VOLTRIX debugger on the enhanced
   mid-range cores.  The debugger reads and writes the channel's byte and
   its pacing count while the program runs; the program keeps them where
   the debugger finds them by name. */
volatile unsigned char __DCByte;
volatile unsigned char __DCDelay;
