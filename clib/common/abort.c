/* abort: stops the program: there is nothing to return to, so it waits in
   an endless loop (a watchdog, when enabled, resets the device). */
#include <stdlib.h>

void abort(void) {
  for (;;) continue;
}
