

/*
 * Mixes pointer uses that respect const with ones that drop it or compare unrelated types.
 */
# 1 "ptrvalues.c"

struct node { struct node *next; };
typedef int (*handler)(int);
struct entry { handler fn; };
int show(const char *s);
static int one(int x) { return x; }
static const struct entry table[2] = { { one }, { one } };
static const char *const names[] = { "a", "b" };
int count(const struct node *h)
{ int n = 0; while (h) { n++; h = h->next; } return n; }
handler pick(int i) { return table[i].fn; }
void all(int i) { show(names[i]); }
int first(const struct node *h) { return h->next == h; }

char *p;
const char *c;
char *const *pc;
/* Both assignments lose const: the first from the characters, the second from the pointers to
   them. */
void lose(char **pp, struct node *n, const struct node *h) { p = c; pp = pc; }
/* Only n = h drops const; h->next already points to a plain node. */
void lose2(const struct node *h) { struct node *n; n = h; n = h->next; }
int differ(const struct node *h, int *q) { return h == q; }
