/* isprint: a printing character, the space included (32 to 126). */
#include <ctype.h>

int isprint(int c) { return (unsigned)c - 32u < 95u; }
