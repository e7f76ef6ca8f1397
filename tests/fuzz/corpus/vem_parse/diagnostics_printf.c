

/*
 * Passes printf arguments that do not match the format, then omits one.
 */
# 1 "printf.c"
#pragma printf_check(printf) const
int printf(const char *, ...);
void f(long l, char *s)
{
printf("%d %s\n", l, 3);
printf("%d\n");
}
