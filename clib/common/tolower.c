/* tolower: the lower-case letter of an upper-case one; any other value
   unchanged. */
#include <ctype.h>

int tolower(int c) { return (unsigned)c - 'A' < 26u ? c + ('a' - 'A') : c; }
