

# 1 "syntax.c"
int x, y z;
int u = 1 int w;
int h(void)
{ return (1 + ; }
