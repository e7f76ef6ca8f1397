

/*
 * Mismatches returns and function types: no return at all, an unwanted value and a missing one.
 */
# 1 "returns.c"
long lg(void)
{
}
void vf(void)
{
return 1;
}
int twice(void)
{
return 1;
return;
}
