

/*
 * Jumps to an undefined label and defines another one twice.
 */
# 1 "labels.c"
void f(void)
{
goto nowhere;
}
void g(void)
{
again: again: ;
}
