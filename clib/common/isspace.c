/* isspace: space, horizontal and vertical tab, form feed, line feed and
   carriage return. */
#include <ctype.h>

int isspace(int c) { return c == ' ' || (unsigned)c - '\t' < 5u; }
