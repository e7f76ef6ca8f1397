/* exit: ends the program; with nothing to return to it stops as abort
   does.  The status is not kept. */
#include <stdlib.h>

void exit(int status) {
  for (;;) continue;
}
