

/*
 * Initialises file-scope objects of many kinds, several with fewer values than they hold.
 */
# 1 "/work/wt/vem-fix/tests/lit/vem/Inputs/globals.c"
int n = 5;
unsigned char u = 200;
long big = -70000L;
char s[] = "ab";
char fixed[4] = "xy";
/* Two characters fill the array, leaving no terminator. */
char exact[2] = "pq";
const int t[2];
const struct pair { int x, y; } origin;
struct pair p = { 1, 2 };
/* Members without a value become zero, so the second pair is 5, 0. */
struct pair pairs[2] = { { 3, 4 }, { 5 } };
int grid[2][3] = { { 1, 2, 3 }, { 4 } };
union number { int i; char c; } num = { 7 };
enum level { LOW, MID = 5, HIGH } lv = HIGH;
const char *words[] = { "abc", "c" };
int *ip = &n;
extern int ext[];
int uses(void) { return ext[1]; }
