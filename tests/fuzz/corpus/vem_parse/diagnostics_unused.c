

/*
 * Leaves locals and static functions unreferenced, one of them merely declared.
 */
# 1 "unused.c"
void k(void)
{
int *p;
int n;

}
static int helper(void)
{ return 1; }

static char *declared_only(void);
