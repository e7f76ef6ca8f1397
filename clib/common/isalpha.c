/* isalpha: a letter (setting bit 5 makes capitals small; the test works on
   the value as unsigned, which puts EOF far out of range). */
#include <ctype.h>

int isalpha(int c) { return ((unsigned)c | 0x20u) - 'a' < 26u; }
