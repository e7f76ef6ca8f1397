

/*
 * Reads member b of a struct that declares only a.
 */
# 1 "member.c"
struct S { int a; } s;
int n(void)
{
return s.b;
}
