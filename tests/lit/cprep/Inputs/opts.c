/*
 * Prints sizes_ok only if sizeof works in #if and I24 matches; an undefined I24 counts as 0.
 */
#if sizeof(int) == 2 && sizeof(long) == 4 && sizeof(__int24) == I24
sizes_ok
#endif
FOO __STDC__
ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN
