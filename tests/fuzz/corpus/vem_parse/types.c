

/*
 * Declares bit-fields, a union, an enum, typedefs and pointer, array and function-pointer objects,
 * then uses them in one function through member access, casts, sizeof and an indirect call.
 */
# 1 "/work/wt/vem-fix/tests/lit/vem/Inputs/types.c"
struct node {
struct node *next;
unsigned kind : 3;
int level : 4;
/* Unnamed, so this bit is padding that no expression can reach. */
unsigned : 1;
unsigned char tag;
};
union value { int i; long l; char raw[4]; };
enum colour { RED, GREEN = 5, BLUE };
struct empty { };
typedef struct node Node;
typedef int Row[3];

Node *first;
union value values[2];
Row table[2];
int (*callback)(int);
int *ptrs[3];
char **argvp;
const char *cp;
char *const pc = 0;
struct empty nothing;

int walk(Node *n)
{
int count = 0;
enum colour c = BLUE;
union value v;

while (n) {
count += n->kind + n->level;
n = n->next;
}
v.l = (long)count;
/* BLUE follows GREEN and is 6, so c becomes 7, which no enumerator names. */
c = (enum colour)(c + 1);
count = (int)sizeof(Node) + (int)sizeof v + (int)sizeof(int[4]);
table[1][2] = *ptrs[0] + **argvp + cp[1] + values[1].raw[3];
return callback ? (*callback)(count) : (char)count;
}
