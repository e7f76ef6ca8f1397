

/*
 * Applies % to a float, though C requires integer operands.
 */
# 1 "operands.c"
float fl;
int m(void)
{
return fl % 2;
}
