

/*
 * Uses the result of a void call as an operand.
 */
# 1 "voidexpr.c"
void v(void);
int w(void)
{
return v() + 1;
}
