

/*
 * Misplaces case, break and else, and gives one switch two defaults.
 */
# 1 "statements.c"
void f(int v)
{
case 1: ;
switch (v) {
default: ;
default: ;
}
break;
else ;
}
