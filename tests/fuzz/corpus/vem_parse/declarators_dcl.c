

/*
 * Nests pointers, arrays and functions in declarators, including functions returning function
 * pointers.
 */
# 1 "dcl.c"
typedef int F(int);
F f;
F *fp;
int (*(*x)[3])(void);
char *(*g(void))[2];
int add(int v);
int (*getfn(int a))(int)
{
return a ? add : 0;
}
char *(*g(void))[2]
{
return 0;
}
