

/*
 * Covers prototypes, a variadic function, an old-style definition and calls whose arguments
 * convert to the declared types.
 */
# 1 "/work/wt/vem-fix/tests/lit/vem/Inputs/functions.c"
int twice(int x);
long scale(int a, long b);
int sum(int n, ...);
void nothing(void);
static char *name(int a[10], long b);

int twice(int x)
{
return x + x;
}

long scale(int a, long b)
{
return a * b;
}

static char *name(int a[10], long b)
{
return (char *)0 + a[0] + b;
}

/* This form gives no prototype, so callers pass promoted arguments and b is narrowed from int. */
int oldstyle(a, b)
int a;
char b;
{
return a + b;
}

int main(void)
{
int r;

r = twice(3);
r += (int)scale(r, 2L);
r += sum(2, 'a', 3L);
nothing();
r += oldstyle(1, 2);
return r + (name(0, 0L) != 0);
}
