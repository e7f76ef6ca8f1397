

/*
 * Gives string and character constants hex and octal escapes too large for a char.
 */
# 1 "escapes.c"

char *s = "\x123456789";
int c = '\x1234567890abcdef01';
char o[] = "\477\x41";
