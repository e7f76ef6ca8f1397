/* iscntrl: a control character (0 to 31 and 127). */
#include <ctype.h>

int iscntrl(int c) { return (unsigned)c < 32u || c == 127; }
