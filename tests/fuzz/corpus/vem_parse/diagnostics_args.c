

/*
 * Calls a two-parameter function with one argument, then with three.
 */
# 1 "args.c"
int f(int, int);
int g(void)
{ return f(1) + f(1, 2, 3); }
