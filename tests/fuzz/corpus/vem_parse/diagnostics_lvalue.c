

/*
 * Assigns to a constant, which is not an lvalue.
 */
# 1 "lvalue.c"
int x;
void f(void)
{
5 = x;
}
