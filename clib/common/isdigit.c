/* isdigit: a decimal digit (the test works on the value as unsigned, which
   puts EOF far out of range). */
#include <ctype.h>

int isdigit(int c) { return (unsigned)c - '0' < 10u; }
