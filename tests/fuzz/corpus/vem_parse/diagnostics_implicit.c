

/*
 * Calls k with no declaration in scope.
 */
# 1 "implicit.c"
int h(void)
{
return k(2);
}
