

/*
 * Assigns to a const object, which C forbids.
 */
# 1 "constobj.c"
const int c = 1;
void f(void)
{
c = 2;
}
