

/*
 * Declares x twice with different types.
 */
# 1 "redecl.c"
int x;
char x;
