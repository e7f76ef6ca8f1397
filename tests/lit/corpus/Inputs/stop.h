/* The end of a corpus program.  On a KOR18 device main ends in a loop of
   its own, where the simulator stops (a main that returns starts the
   program again); built by the host compiler, main returns. */
#ifdef __ZV8
#define STOP() \
  for (;;)     \
    ;
#else
#define STOP() return 0
#endif
