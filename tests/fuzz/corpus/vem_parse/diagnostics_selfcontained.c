

/*
 * Defines structs that contain or redefine their own tag before it is complete.
 */
# 1 "selfcontained.c"
struct S { int a; struct S s; };
struct T { int b; struct T { int c; } in; };
struct U { struct U };
int n = sizeof(struct S);
