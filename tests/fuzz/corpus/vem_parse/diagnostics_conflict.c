

/*
 * Declares f twice with parameter lists that disagree.
 */
# 1 "conflict.c"
int f(int);
int f(int, int);
