

/*
 * Calls functions through returned pointers, with and without an explicit dereference.
 */
# 1 "callresult.c"

int (*pick(void))(int);
int (*(*pick2(void))(void))(int);
int once(void) { return pick()(3); }
int twice(void) { return pick2()()(4) + (*pick())(5); }
