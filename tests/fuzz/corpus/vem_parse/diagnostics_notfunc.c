

/*
 * Calls an int as though it were a function.
 */
# 1 "notfunc.c"
int i;
void f(void)
{
i();
}
