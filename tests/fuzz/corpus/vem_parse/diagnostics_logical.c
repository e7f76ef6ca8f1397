

/*
 * Tests a struct in an if, where C requires a scalar.
 */
# 1 "logical.c"
struct S { int a; } s;
int r(void)
{
if (s)
return 1;
return 0;
}
