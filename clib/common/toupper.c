/* toupper: the upper-case letter of a lower-case one; any other value
   unchanged. */
#include <ctype.h>

int toupper(int c) { return (unsigned)c - 'a' < 26u ? c - ('a' - 'A') : c; }
