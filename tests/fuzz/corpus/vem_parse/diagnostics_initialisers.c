

/*
 * Gives an array and a union too many values, and fills a char array without its terminator.
 */
# 1 "initialisers.c"
int a[2] = { 1, 2, 3 };
union U { int a; long b; } u = { 1, 2 };
extern int e = 1;
char exact[2] = "pq";
