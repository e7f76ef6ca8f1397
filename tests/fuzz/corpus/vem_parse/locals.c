

/*
 * Declares automatic and static locals, with an array sized by its string and a struct copied from
 * another.
 */
# 1 "/work/wt/vem-fix/tests/lit/vem/Inputs/locals.c"
struct P { int x, y; };
int sum(void)
{
int a = 1, b;
char buf[] = "hi";
struct P p = { 3, 4 };
struct P q = p;
const int k = 7;
static const char tag[] = "t";
b = a + buf[0] + p.x + q.y + k + tag[0];
return b;
}
