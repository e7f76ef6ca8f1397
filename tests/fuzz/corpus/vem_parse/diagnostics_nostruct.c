

/*
 * Applies member access to an int.
 */
# 1 "nostruct.c"
int i;
int q(void)
{
return i.a;
}
