/* _Exit: ends the program at once; with nothing to return to it stops as
   abort does. */
#include <stdlib.h>

void _Exit(int status) {
  for (;;) continue;
}
