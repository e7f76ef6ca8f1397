

/*
 * Uses y without declaring it.
 */
# 1 "undefined.c"
int g(void)
{
return y + 1;
}
