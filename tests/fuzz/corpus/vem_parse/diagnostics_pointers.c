

/*
 * Converts an integer to a pointer and a pointer to a long without casts.
 */
# 1 "pointers.c"
int *p;
long l;
void f(void)
{

p = 5;
l = p;
}
